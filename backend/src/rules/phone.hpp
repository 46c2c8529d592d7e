#pragma once
#include <optional>
#include <string>

// Normalises a typed phone number to +<digits> with the dial code; none when fewer than 7 digits were typed.
std::optional<std::string> normalisePhone(const std::string& typed, const std::string& dialCode);
std::string digitsOf(const std::string& s);
