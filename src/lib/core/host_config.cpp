/*
 * Turns the host's JSON configuration into a HostConfig and checks its shape along the way.
 * parseHostConfig reads each required field with at(), so a missing key or a value of the wrong
 * JSON type throws. It hands the version to parseSemanticVersion and the two addresses to
 * parseUrl, which throw std::invalid_argument on text they reject.
 */
#include "host_config.hpp"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "text.hpp"

namespace brunora {

namespace {
// Accepts only a non-empty run of decimal digits that fits in 64 bits and has no leading zero: "7"
// and "0" pass, while "07", "", "1a" and an out-of-range value throw, and the message names the
// whole version text.
std::uint64_t parseNumber(std::string_view part, std::string_view whole) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc{} || end != part.data() + part.size() ||
      (part.size() > 1 && part.front() == '0'))
    throw std::invalid_argument("not a semantic version: " + std::string(whole));
  return value;
}
}  // namespace

SemanticVersion parseSemanticVersion(std::string_view text) {
  // Only the part before the first "-" or "+" is checked: "1.20.3-rc.1+b5" gives core "1.20.3",
  // and the pre-release and build parts survive only in text.
  std::string_view core = text.substr(0, text.find_first_of("-+"));
  const std::size_t a = core.find('.');
  const std::size_t b = a == std::string_view::npos ? a : core.find('.', a + 1);
  if (a == std::string_view::npos || b == std::string_view::npos || core.find('.', b + 1) != std::string_view::npos)
    throw std::invalid_argument("not a semantic version: " + std::string(text));
  SemanticVersion version;
  version.major = parseNumber(core.substr(0, a), text);
  version.minor = parseNumber(core.substr(a + 1, b - a - 1), text);
  version.patch = parseNumber(core.substr(b + 1), text);
  version.text = std::string(text);
  return version;
}

Url parseUrl(std::string_view text) {
  const std::size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) throw std::invalid_argument("not an address: " + std::string(text));
  Url url;
  url.scheme = toLowerAscii(text.substr(0, colon));
  for (char c : url.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      throw std::invalid_argument("not an address: " + std::string(text));
  std::string_view rest = text.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view host = authority;
  // A colon counts as the port separator only when no "]" follows it, so "[::1]" keeps its colons
  // in the host and "[::1]:8080" splits off port "8080".
  if (const std::size_t portColon = authority.rfind(':');
      portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
    host = authority.substr(0, portColon);
    url.port = std::string(authority.substr(portColon + 1));
    for (char c : url.port)
      if (!std::isdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("not an address: " + std::string(text));
  }
  if (host.empty()) throw std::invalid_argument("not an address: " + std::string(text));
  url.host = toLowerAscii(host);
  return url;
}

HostConfig parseHostConfig(const nlohmann::json& document) {
  HostConfig config;
  config.productName = document.at("productName").get<std::string>();
  config.identifier = document.at("identifier").get<std::string>();
  const auto& package = document.at("package");
  // The package name repeats productName; authors and description fall back to empty text when
  // absent.
  config.package.name = config.productName;
  config.package.version = parseSemanticVersion(document.at("version").get<std::string>());
  config.package.hostPackage = package.at("hostPackage").get<std::string>();
  config.package.authors = package.value("authors", "");
  config.package.description = package.value("description", "");
  config.origin = document.at("origin").get<std::string>();
  config.originUrl = parseUrl(config.origin);
  config.devUrl = parseUrl(document.at("build").at("devUrl").get<std::string>());
  config.frontendDist = document.at("build").at("frontendDist").get<std::string>();
  for (const auto& window : document.at("windows")) {
    WindowConfig w;
    w.label = window.at("label").get<std::string>();
    w.url = window.at("url").get<std::string>();
    w.title = window.at("title").get<std::string>();
    w.width = window.at("width").get<double>();
    w.height = window.at("height").get<double>();
    w.minWidth = window.at("minWidth").get<double>();
    w.minHeight = window.at("minHeight").get<double>();
    config.windows.push_back(std::move(w));
  }
  // mainWindow reads windows.at(0), so a configuration without windows is refused here.
  if (config.windows.empty()) throw std::invalid_argument("the configuration lists no window");
  for (const auto& icon : document.at("bundle").at("icon")) config.bundleIcons.push_back(icon.get<std::string>());
  const auto& security = document.at("security");
  // The "csp" key must exist, but only whether it is null is kept.
  config.contentSecurityPolicy = !security.at("csp").is_null();
  config.freezePrototype = security.at("freezePrototype").get<bool>();
  config.assetProtocol = security.at("assetProtocol").at("enable").get<bool>();
  config.globalShellObject = security.at("withGlobalShell").get<bool>();
  return config;
}

}  // namespace brunora
