/*
 * Turns a typed phone number into +<digits>, adding the dial code unless the number already
 * carries one.
 */
#include "rules/phone.hpp"

std::string digitsOf(const std::string& s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

std::optional<std::string> normalisePhone(const std::string& typed, const std::string& dialCode) {
  size_t first = typed.find_first_not_of(" \t");
  bool plus = first != std::string::npos && typed[first] == '+';
  std::string digits = digitsOf(typed);
  if (digits.size() < 7) return std::nullopt;
  std::string dial = digitsOf(dialCode);
  // The checks run in order: leading +, then a 00 prefix, then a number of 11 or more digits that
  // starts with the dial code, then a trunk 0. With dial 261, "034 12 345 67" gives
  // "+261341234567".
  if (plus) return "+" + digits;
  if (digits.rfind("00", 0) == 0) return "+" + digits.substr(2);
  if (digits.rfind(dial, 0) == 0 && digits.size() >= 11) return "+" + digits;
  if (digits[0] == '0') return "+" + dial + digits.substr(1);
  return "+" + dial + digits;
}
