/*
 * Byte-level string helpers: UTF-8 repair, percent-decoding, prefix and suffix tests, ASCII
 * lowercasing and markup escaping. None of them depends on the locale.
 */
#include "text.hpp"

namespace brunora {

namespace {
// U+FFFD encoded as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // C0, C1, F5 to FF and bare continuation bytes 80 to BF can never lead a sequence, so each
    // becomes one replacement on its own.
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      // The narrowed second-byte bounds reject overlong forms after E0 and F0, surrogates after ED
      // and code points above U+10FFFF after F4.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= need; ++j) {
      // A sequence cut off by the end of the input is treated like one broken by a bad byte.
      if (i + j >= n) break;
      const unsigned char b = s[i + j];
      const unsigned char low = j == 1 ? lo : 0x80, high = j == 1 ? hi : 0xBF;
      if (b < low || b > high) break;
    }
    // For E2 82 41, the third byte fails at j = 2, so E2 82 becomes one U+FFFD, i moves on by 2
    // and 41 is then read again as "A".
    if (j == need + 1) {
      out.append(bytes.substr(i, need + 1));
      i += need + 1;
    } else {
      out += kReplacement;  // the valid prefix and its lead byte count as one
      i += j;
    }
  }
  return out;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int h = hexValue(text[i + 1]), l = hexValue(text[i + 2]);
      if (h >= 0 && l >= 0) {
        // "%00" yields a NUL byte, and the decoded bytes are not checked to be UTF-8.
        out.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
// substr clamps to the text's length, so a prefix longer than the text just compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace brunora
