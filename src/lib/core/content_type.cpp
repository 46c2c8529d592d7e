/*
 * Picks a content type for a served document from its leading bytes, falling back to the requested
 * path's extension. sniffContentType tries the signature table in order, then the RIFF and
 * ISO-media containers by a tag at a fixed offset, a few MPEG audio starts, a checked BMP header,
 * and last a look for markup. contentTypeFor lets a .svg path win outright, since SVG text
 * beginning with "<?xml" would otherwise sniff as text/xml. After that it takes the sniffed type,
 * then the extension table.
 */
#include "content_type.hpp"

#include <array>
#include <utility>

#include "text.hpp"

namespace brunora {

namespace {

// A document shorter than offset plus the magic's length never matches, rather than being read
// past its end.
bool hasAt(std::string_view bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

using namespace std::string_view_literals;

struct Signature {
  std::size_t offset;
  std::string_view magic;
  const char* type;
};

// Checked in order; the first match wins.
constexpr std::array kSignatures{
    // images
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "II*\x00"sv, "image/tiff"},
    Signature{0, "MM\x00*"sv, "image/tiff"},
    Signature{0, "\xFF\x0A"sv, "image/jxl"},
    // fonts
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    Signature{0, "OTTO"sv, "font/otf"},
    // archives and documents
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1F\x8B"sv, "application/gzip"},
    Signature{0, "BZh"sv, "application/x-bzip2"},
    Signature{0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    Signature{0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    Signature{0, "\xFD" "7zXZ\x00"sv, "application/x-xz"},
    Signature{0, "\x28\xB5\x2F\xFD"sv, "application/zstd"},
    Signature{257, "ustar"sv, "application/x-tar"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "\x00" "asm"sv, "application/wasm"},
    // media
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "MThd"sv, "audio/midi"},
};

// The RIFF tag alone is not enough: without one of the three form tags at byte 8, the bytes stay
// unrecognised and sniffing goes on.
std::optional<std::string> sniffRiff(std::string_view bytes) {
  if (!hasAt(bytes, 0, "RIFF")) return std::nullopt;
  if (hasAt(bytes, 8, "WEBP")) return "image/webp";
  if (hasAt(bytes, 8, "WAVE")) return "audio/x-wav";
  if (hasAt(bytes, 8, "AVI ")) return "video/x-msvideo";
  return std::nullopt;
}

std::optional<std::string> sniffIsoMedia(std::string_view bytes) {
  // Needs ftyp at byte 4 and at least 12 bytes for the brand; any unlisted four-character brand is
  // reported as video/mp4.
  if (!hasAt(bytes, 4, "ftyp") || bytes.size() < 12) return std::nullopt;
  const std::string_view brand = bytes.substr(8, 4);
  if (brand == "avif" || brand == "avis") return "image/avif";
  if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heif";
  if (brand == "M4A ") return "audio/mp4";
  if (brand == "qt  ") return "video/quicktime";
  return "video/mp4";
}

std::optional<std::string> sniffMarkup(std::string_view bytes) {
  std::size_t i = 0;
  // A leading UTF-8 byte order mark, then ASCII blanks, are skipped before the markup test.
  if (hasAt(bytes, 0, "\xEF\xBB\xBF")) i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' ||
                              bytes[i] == '\f'))
    ++i;
  // Only 16 lower-cased bytes are examined, so tags match case-insensitively; a shorter remainder
  // just gives a shorter head.
  const std::string head = toLowerAscii(bytes.substr(i, 16));
  if (startsWith(head, "<?xml")) return "text/xml";
  // An HTML tag name must be followed by a blank or ">" to count.
  static constexpr std::array kTags{"<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div",
                                    "<font", "<table", "<a", "<style", "<title", "<b", "<body", "<br", "<p",
                                    "<!--"};
  for (std::string_view tag : kTags) {
    if (!startsWith(head, tag)) continue;
    if (tag == "<!--") return "text/html";
    // Example: for head "<body>", tag "<b" matches but the next character is "o", so that entry
    // fails; "<body" later matches with ">" after it. A tag ending exactly at the head's end is
    // rejected.
    if (head.size() > tag.size() && (head[tag.size()] == ' ' || head[tag.size()] == '>')) return "text/html";
  }
  return std::nullopt;
}

struct ExtensionType {
  std::string_view extension;
  const char* type;
};

constexpr std::array kExtensions{
    ExtensionType{"bin", "application/octet-stream"}, ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},                ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},                ExtensionType{"csv", "text/csv"},
    ExtensionType{"html", "text/html"},               ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},           ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},        ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},                ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},            ExtensionType{"txt", "text/plain"},
};

// No dot, or an extension outside the table, gives text/html. The extension is lower-cased, so
// "APP.CSS" maps to text/css.
std::string typeByExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string extension = toLowerAscii(path.substr(dot + 1));
  for (const auto& entry : kExtensions)
    if (entry.extension == extension) return entry.type;
  return "text/html";
}

}  // namespace

std::optional<std::string> sniffContentType(std::string_view bytes) {
  for (const auto& signature : kSignatures)
    if (hasAt(bytes, signature.offset, signature.magic)) return signature.type;
  if (auto riff = sniffRiff(bytes)) return riff;
  if (auto iso = sniffIsoMedia(bytes)) return iso;
  if (hasAt(bytes, 0, "\xFF\xFB") || hasAt(bytes, 0, "\xFF\xF3") || hasAt(bytes, 0, "\xFF\xF2")) return "audio/mpeg";
  // A BMP needs at least 26 bytes, zeros in the three bytes after byte 14, and byte 14 equal to
  // one of the listed values.
  if (bytes.size() >= 26 && hasAt(bytes, 0, "BM") && hasAt(bytes, 15, std::string_view("\0\0\0", 3))) {
    const auto header = static_cast<unsigned char>(bytes[14]);
    if (header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124)
      return "image/bmp";
  }
  // Markup is tried last, so every binary signature takes precedence over text that might start
  // with a tag.
  return sniffMarkup(bytes);
}

std::string contentTypeFor(std::string_view path, std::string_view bytes) {
  if (endsWith(toLowerAscii(path), ".svg")) return "image/svg+xml";
  if (auto sniffed = sniffContentType(bytes); sniffed && *sniffed != "text/plain") return *sniffed;
  return typeByExtension(path);
}

}  // namespace brunora
