/*
 * Decides which page navigations leave the view for a desktop application, by scheme and a check
 * of the address's characters.
 */
#include "outside_address.hpp"

#include <algorithm>
#include <array>

#include "text.hpp"

namespace brunora {

namespace {
constexpr std::array<std::string_view, 3> kApplicationSchemes{"sms", "tel", "mailto"};

std::string schemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  return colon == std::string_view::npos ? std::string() : toLowerAscii(address.substr(0, colon));
}

bool isApplicationScheme(const std::string& scheme) {
  return std::find(kApplicationSchemes.begin(), kApplicationSchemes.end(), scheme) != kApplicationSchemes.end();
}
}  // namespace

bool isOutsideAddress(std::string_view address) {
  // Any byte at or below space, or DEL, disqualifies the whole address.
  const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
  const std::size_t colon = address.find(':');
  if (!clean || colon == std::string_view::npos) return false;
  const std::string scheme = schemeOf(address);
  const std::string_view rest = address.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && startsWith(rest, "//") && rest[2] != '/';
  return isApplicationScheme(scheme) && !rest.empty();
}

Navigation decideNavigation(std::string_view address) {
  // http and https still load in the view; only sms, tel and mailto leave it, and "mailto:" with
  // nothing after the colon is ignored.
  if (!isApplicationScheme(schemeOf(address))) return Navigation::Load;
  return isOutsideAddress(address) ? Navigation::OpenOutside : Navigation::Ignore;
}

}  // namespace brunora
