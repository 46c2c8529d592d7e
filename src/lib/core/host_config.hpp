// The configuration the host is built with: identity, the window, the web
// view's security, build values and icons. It comes from host-config/host.json,
// embedded into the executable when it is built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brunora {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string text;
};

// "major.minor.patch" with optional "-pre" and "+build"; throws std::invalid_argument.
SemanticVersion parseSemanticVersion(std::string_view text);

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::string port;    // empty when absent
  std::string path;    // from the first "/" after the authority, without query or fragment
};

// An absolute "scheme://host[:port][/path]" address; throws std::invalid_argument.
Url parseUrl(std::string_view text);

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  double width = 0, height = 0, minWidth = 0, minHeight = 0;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string hostPackage;
  std::string authors;
  std::string description;
};

struct HostConfig {
  std::string productName;
  std::string identifier;
  PackageInfo package;
  std::string origin;  // the fixed origin of the packed documents
  Url originUrl;
  Url devUrl;
  std::string frontendDist;
  std::vector<WindowConfig> windows;
  std::vector<std::string> bundleIcons;
  bool contentSecurityPolicy = false;
  bool freezePrototype = false;
  bool assetProtocol = false;
  bool globalShellObject = false;

  const WindowConfig& mainWindow() const { return windows.at(0); }
};

// Reads and checks the configuration; throws on a malformed one.
HostConfig parseHostConfig(const nlohmann::json& document);

// The configuration texts embedded at build time (defined by the generated source).
std::string_view embeddedHostConfig();
std::string_view embeddedAccessRules();

}  // namespace brunora
