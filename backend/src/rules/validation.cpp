/*
 * Checks input strings against fixed formats; each function stands alone and answers with a bool.
 */
#include "rules/validation.hpp"

#include <regex>

bool validEmail(const std::string& s) {
  static const std::regex re(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
  return std::regex_match(s, re);
}

// Needs at least 8 characters counted as UTF-8 code points, plus an ASCII uppercase letter, an
// ASCII lowercase letter, a digit and one other character.
bool strongPassword(const std::string& s) {
  size_t chars = 0;
  bool upper = false, lowerc = false, digit = false, other = false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) ++chars;
    if (c >= 'A' && c <= 'Z') upper = true;
    else if (c >= 'a' && c <= 'z') lowerc = true;
    else if (c >= '0' && c <= '9') digit = true;
    else if ((c & 0xC0) != 0x80) other = true;
  }
  return chars >= 8 && upper && lowerc && digit && other;
}

bool validPin(const std::string& s) {
  static const std::regex re(R"(^\d{4,6}$)");
  return std::regex_match(s, re);
}

bool validSlug(const std::string& s) {
  static const std::regex re(R"(^[a-z0-9]+(-[a-z0-9]+)*$)");
  return s.size() <= 40 && std::regex_match(s, re);
}

bool validColour(const std::string& s) {
  static const std::regex re(R"(^#[0-9A-Fa-f]{6}$)");
  return std::regex_match(s, re);
}

bool validHHmm(const std::string& s) {
  static const std::regex re(R"(^([01]\d|2[0-3]):[0-5]\d$)");
  return std::regex_match(s, re);
}

bool validDomain(const std::string& s) {
  static const std::regex re(R"(^([a-z0-9-]+\.)+[a-z]{2,}$)");
  return s.size() <= 253 && std::regex_match(s, re);
}
