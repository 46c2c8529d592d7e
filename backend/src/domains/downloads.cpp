// The download portal's update manifest (/downloads/manifest.json): the test-control override, else the manifest
// file, else the version setting.
#include <fstream>

#include "domains/domains.hpp"
#include "server/context.hpp"
#include "server/messages.hpp"

namespace {

Json manifest(Ctx& c) {
  c.replyHeaders.emplace_back("Cache-Control", "no-store");
  const Settings& s = c.settings();
  std::optional<Json> m = c.svc.manifestOverride();
  if (!m && !s.manifestFile.empty()) {
    std::ifstream in(s.manifestFile);
    if (in) m = Json::parse(in);  // an unreadable file is an internal error
  }
  if (!m && !s.manifestVersion.empty()) {
    const std::string& v = s.manifestVersion;
    m = Json{{"exe", Json{{"version", v}, {"filename", "till-setup-" + v + ".exe"}}}};
  }
  if (!m) throw ApiError(404, msg::kUnknownRoute);
  return *m;
}

}  // namespace

std::vector<RouteSpec> downloadRoutes() {
  return {
      {Method::Get, "/manifest.json", Access::Public, Env::Body, manifest},
  };
}
