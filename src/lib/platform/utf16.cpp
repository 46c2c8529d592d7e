/*
 * Converts between UTF-8 strings and zero-terminated UTF-16 text. utf16FromUtf8 decodes with
 * nextCodePoint, which never fails and yields U+FFFD for bad bytes, and splits code points above
 * U+FFFF into surrogate pairs. utf8FromUtf16 joins pairs back and encodes each code point with
 * appendUtf8. It gives none for text holding a lone surrogate, so one direction repairs bad input
 * and the other refuses it.
 */
#include "utf16.hpp"

#include <cstdint>

namespace brunora {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `text[*at]`, advancing `*at` past it; an invalid
// sequence (bad lead or continuation byte, overlong form, surrogate, beyond
// U+10FFFF, cut short) gives U+FFFD and moves one byte on.
char32_t nextCodePoint(const std::string& text, std::size_t* at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(*at);
  std::size_t length = 0;
  char32_t point = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, lowest = 0x10000;
  } else {
    ++*at;
    return kReplacement;
  }
  // A sequence cut short by the string's end gives one replacement for its lead byte; each
  // continuation byte after it then decodes as an invalid lead.
  if (*at + length > text.size()) {
    ++*at;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(*at + i) & 0xC0) != 0x80) {
      ++*at;
      return kReplacement;
    }
    point = (point << 6) | (byte(*at + i) & 0x3F);
  }
  // Example: C0 80 decodes to 0, below its lowest 0x80, so it gives U+FFFD; the next call sees 80
  // alone and gives another U+FFFD.
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    ++*at;
    return kReplacement;
  }
  *at += length;
  return point;
}

// Callers pass only scalar values, never surrogates or values above U+10FFFF. Example: U+00E9
// gives 0xC3 then 0xA9.
void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

}  // namespace

std::u16string utf16FromUtf8(const std::string& text) {
  std::u16string result;
  // Each UTF-8 byte yields at most one UTF-16 unit (a four-byte sequence gives two units), so this
  // reservation is never exceeded.
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char32_t point = nextCodePoint(text, &at);
    if (point < 0x10000) {
      result.push_back(static_cast<char16_t>(point));
    } else {
      // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D, then 0xDE00.
      result.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    }
  }
  return result;
}

std::optional<std::string> utf8FromUtf16(const char16_t* text) {
  std::string result;
  for (; *text != 0; ++text) {
    char32_t point = *text;
    // A low surrogate is valid only right after a high one, and the branch below consumes it
    // together with the high one.
    if (point >= 0xDC00 && point <= 0xDFFF) return std::nullopt;
    if (point >= 0xD800 && point <= 0xDBFF) {
      // A high surrogate just before the terminator reads the zero here and is rejected, so
      // reading never passes the terminator.
      const char32_t low = text[1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
      ++text;
    }
    appendUtf8(result, point);
  }
  return result;
}

}  // namespace brunora
