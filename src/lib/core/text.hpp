// Small text helpers shared by the document server and the bridge.
#pragma once

#include <string>
#include <string_view>

namespace brunora {

// Turns bytes into valid UTF-8: each maximal invalid subsequence becomes U+FFFD.
std::string toValidUtf8(std::string_view bytes);

// Decodes "%XX" escapes; a "%" not followed by two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view text);

bool endsWith(std::string_view text, std::string_view suffix);
bool startsWith(std::string_view text, std::string_view prefix);
std::string toLowerAscii(std::string_view text);

// Escapes "&", "<" and ">" so a notification server that reads markup shows the text as written.
std::string escapeMarkup(std::string_view text);

}  // namespace brunora
