#include "utf16.hpp"

#include <glib.h>

namespace brunora {

std::u16string utf16FromUtf8(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  glong length = 0;
  gunichar2* wide = g_utf8_to_utf16(valid, -1, nullptr, &length, nullptr);
  g_free(valid);
  std::u16string result;
  if (wide != nullptr) result.assign(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(length));
  g_free(wide);
  return result;
}

std::optional<std::string> utf8FromUtf16(const char16_t* text) {
  glong length = 0;
  gchar* narrow = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text), -1, nullptr, &length, nullptr);
  if (narrow == nullptr) return std::nullopt;
  std::string result(narrow, static_cast<std::size_t>(length));
  g_free(narrow);
  return result;
}

}  // namespace brunora
