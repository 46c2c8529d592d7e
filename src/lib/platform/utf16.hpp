// Text as the spooler takes it: UTF-16 with a terminating zero.
#pragma once

#include <optional>
#include <string>

namespace brunora {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string utf16FromUtf8(const std::string& text);
// None when the zero-terminated text holds a lone surrogate.
std::optional<std::string> utf8FromUtf16(const char16_t* text);

}  // namespace brunora
