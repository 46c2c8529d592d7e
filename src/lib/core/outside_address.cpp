#include "outside_address.hpp"

#include <algorithm>
#include <array>

#include "text.hpp"

namespace brunora {

bool isOutsideAddress(std::string_view address) {
  const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
  const std::size_t colon = address.find(':');
  if (!clean || colon == std::string_view::npos) return false;
  const std::string scheme = toLowerAscii(address.substr(0, colon));
  const std::string_view rest = address.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && startsWith(rest, "//") && rest[2] != '/';
  constexpr std::array<std::string_view, 3> kOthers{"sms", "tel", "mailto"};
  return std::find(kOthers.begin(), kOthers.end(), scheme) != kOthers.end() && !rest.empty();
}

}  // namespace brunora
