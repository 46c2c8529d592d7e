// An image's size in pixels read from its header, and the limit the uploads hold it to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/image_size.hpp"

namespace {

// Writes the four bytes most significant first, so 640 becomes 00 00 02 80; each cast keeps only
// the low byte of its shift.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Writes the low byte first and keeps only the low 16 bits of v.
std::string le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Three bytes, low first: the two of le16 and then bits 16 to 23.
std::string le24(uint32_t v) { return le16(v) + static_cast<char>(v >> 16); }

// Builds the signature and the head of the IHDR chunk, then the width and height as big-endian
// 32-bit values, then five more bytes. The explicit length 16 keeps the embedded zero bytes.
std::string png(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
}
// An APP0 segment, then a baseline frame (SOF0).
std::string jpeg(uint32_t w, uint32_t h) {
  std::string app0 = std::string("\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
  // The frame segment stores height before width, each as two big-endian bytes, then ten filler
  // bytes. That makes 19 bytes in all.
  std::string sof = std::string("\xff\xc0\x00\x11\x08", 5) + static_cast<char>(h >> 8) + static_cast<char>(h) +
                    static_cast<char>(w >> 8) + static_cast<char>(w) + std::string(10, '\x01');
  // The start-of-image marker comes first, then APP0, so the frame is only reached by walking past
  // APP0.
  return std::string("\xff\xd8", 2) + app0 + sof;
}
// GIF keeps the width and then the height as little-endian 16-bit values just after the six-byte
// signature.
std::string gif(uint32_t w, uint32_t h) { return "GIF89a" + le16(w) + le16(h) + std::string("\xf7\0\0", 3); }
std::string riff(const std::string& chunk, const std::string& data) {
  // Four zero bytes stand where the file size goes. The chunk size is le16 of the size followed by
  // two zero bytes, which gives the right 32-bit value only while the data is under 65536 bytes.
  return "RIFF" + le16(0) + le16(0) + "WEBP" + chunk + le16(static_cast<uint32_t>(data.size())) + le16(0) + data;
}
std::string webpLossy(uint32_t w, uint32_t h) {
  // The lossy frame header is followed by width and height as 16-bit little-endian values, so 1920
  // and 1080 fit directly.
  return riff("VP8 ", std::string("\x10\x02\x00\x9d\x01\x2a", 6) + le16(w) + le16(h) + std::string(4, '\0'));
}
std::string webpLossless(uint32_t w, uint32_t h) {
  // Width minus one takes the low 14 bits and height minus one the 14 bits above them. For 16383x2
  // that is 0x3FFF | (1 << 14) = 0x7FFF, the largest width this field holds.
  uint32_t bits = (w - 1) | ((h - 1) << 14);
  // The leading byte is the one the failing VP8L case leaves out. The 32 bits go out as two
  // little-endian halves.
  return riff("VP8L", std::string("\x2f", 1) + le16(bits & 0xFFFF) + le16(bits >> 16) + std::string(6, '\0'));
}
std::string webpExtended(uint32_t w, uint32_t h) {
  // Each side minus one is stored in 24 bits. A width of 16777216 gives 16777215, the top of that
  // field.
  return riff("VP8X", std::string(4, '\0') + le24(w - 1) + le24(h - 1) + std::string(4, '\0'));
}

TEST(ImageSize, ReadFromEachKindOfHeader) {
  struct Case {
    const char* type;
    std::string bytes;
    int64_t width, height;
  };
  // 60000x60000 still yields a size here even though imageSizeAllowed refuses it: reading a header
  // and applying the limit are separate steps.
  for (const auto& k : std::vector<Case>{{"image/png", png(640, 480), 640, 480},
                                         {"image/png", png(60000, 60000), 60000, 60000},
                                         {"image/jpeg", jpeg(4032, 3024), 4032, 3024},
                                         {"image/gif", gif(320, 200), 320, 200},
                                         {"image/webp", webpLossy(1920, 1080), 1920, 1080},
                                         {"image/webp", webpLossless(16383, 2), 16383, 2},
                                         {"image/webp", webpExtended(16777216, 3), 16777216, 3}}) {
    SCOPED_TRACE(std::string(k.type) + " " + std::to_string(k.width) + "x" + std::to_string(k.height));
    auto s = imageSize(k.type, k.bytes);
    // ASSERT leaves the whole test on failure, so any later cases are not run.
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->width, k.width);
    EXPECT_EQ(s->height, k.height);
  }
}

TEST(ImageSize, AnUnreadableHeaderGivesNoSize) {
  // Removing 12 bytes leaves 7 of the frame's 19: the marker, length, precision and height, but no
  // width.
  std::string j = jpeg(10, 10);
  struct Case {
    const char* type;
    std::string bytes;
  };
  for (const auto& k : std::vector<Case>{
           {"image/png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x')},  // no IHDR
           {"image/png", png(1, 1).substr(0, 20)},                                      // cut short
           {"image/jpeg", std::string("\xff\xd8\xff\xe0", 4) + std::string(64, 'y')},   // a segment past the end
           {"image/jpeg", j.substr(0, j.size() - 12)},                                  // no frame yet
           {"image/jpeg", std::string("\xff\xd8\xff\xda\x00\x08", 6) + std::string(16, '\0')},  // scan before frame
           {"image/gif", "GIF89a"},
           {"image/webp", riff("ALPH", std::string(16, '\0'))},
           {"image/webp", riff("VP8L", std::string(10, '\0'))},  // no signature byte
           {"video/mp4", png(1, 1)}}) {
    SCOPED_TRACE(k.type);
    EXPECT_FALSE(imageSize(k.type, k.bytes).has_value());
  }
}

TEST(ImageSize, LimitOnEachSideAndOnThePixels) {
  struct Case {
    int64_t width, height;
    bool allowed;
  };
  // 8064x6048 (48,771,072 pixels) passes and 10000x5001 (50,010,000) fails, so the pixel limit
  // lies between those products.
  for (const auto& k : std::vector<Case>{{1, 1, true},
                                         {8064, 6048, true},  // a 48-megapixel photo
                                         {kImageSideMax, 4000, true},
                                         {kImageSideMax + 1, 1, false},
                                         {1, kImageSideMax + 1, false},
                                         {10000, 5001, false},  // over the pixels though each side fits
                                         {60000, 60000, false},
                                         {0, 10, false},
                                         {10, 0, false}}) {
    SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
    // The braces build the size from width then height.
    EXPECT_EQ(imageSizeAllowed({k.width, k.height}), k.allowed);
  }
}

}  // namespace
