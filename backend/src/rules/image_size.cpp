#include "rules/image_size.hpp"

namespace {

uint32_t be16(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}
uint32_t le16(std::string_view b, size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
uint32_t le24(std::string_view b, size_t at) { return le16(b, at) | (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16); }
uint32_t be32(std::string_view b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

// The first chunk after the signature is IHDR: width and height, 4 bytes each, big-endian.
std::optional<ImageSize> png(std::string_view b) {
  if (b.size() < 24 || b.substr(8, 8) != std::string_view("\0\0\0\x0dIHDR", 8)) return std::nullopt;
  return ImageSize{be32(b, 16), be32(b, 20)};
}

// Markers in turn up to the first start of frame (SOF0 to SOF15, less DHT, JPG and DAC), which holds the height
// then the width.
std::optional<ImageSize> jpeg(std::string_view b) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    unsigned char marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image, or scan data before any frame
    uint32_t length = be16(b, at + 2);
    if (length < 2) return std::nullopt;
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > b.size()) return std::nullopt;
      return ImageSize{be16(b, at + 7), be16(b, at + 5)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The logical screen, which every frame lies within.
std::optional<ImageSize> gif(std::string_view b) {
  if (b.size() < 10) return std::nullopt;
  return ImageSize{le16(b, 6), le16(b, 8)};
}

// The first chunk: VP8X (canvas size less one, 24 bits each), VP8L (14 bits each, less one, after its signature
// byte) or VP8 (a key frame: its start code, then 14 bits each).
std::optional<ImageSize> webp(std::string_view b) {
  if (b.size() < 30) return std::nullopt;
  std::string_view chunk = b.substr(12, 4);
  if (chunk == "VP8X") return ImageSize{le24(b, 24) + 1, le24(b, 27) + 1};
  if (chunk == "VP8L") {
    if (static_cast<unsigned char>(b[20]) != 0x2F) return std::nullopt;
    uint32_t bits = le16(b, 21) | (le16(b, 23) << 16);
    return ImageSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (chunk == "VP8 ") {
    if (b.substr(23, 3) != std::string_view("\x9d\x01\x2a", 3)) return std::nullopt;
    return ImageSize{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageSize> imageSize(std::string_view contentType, std::string_view bytes) {
  if (contentType == "image/png") return png(bytes);
  if (contentType == "image/jpeg") return jpeg(bytes);
  if (contentType == "image/gif") return gif(bytes);
  if (contentType == "image/webp") return webp(bytes);
  return std::nullopt;
}

bool imageSizeAllowed(const ImageSize& s) {
  return s.width >= 1 && s.height >= 1 && s.width <= kImageSideMax && s.height <= kImageSideMax &&
         s.width * s.height <= kImagePixelsMax;
}
