/*
 * Derives the base URL the back-end hands out and guards the manifest override, which handlers
 * read while the test control sets it, behind one mutex.
 */
#include "server/services.hpp"

std::string Services::publicUrl() const {
  if (!settings.publicUrl.empty()) {
    std::string u = settings.publicUrl;
    while (!u.empty() && u.back() == '/') u.pop_back();
    return u;
  }
  // Uses the bound port rather than settings.port, so a port 0 setting gives the port actually in
  // use.
  return "http://" + settings.host + ":" + std::to_string(port);
}

std::optional<Json> Services::manifestOverride() const {
  std::lock_guard lk(manifestMu_);
  return manifest_;
}

void Services::setManifestOverride(std::optional<Json> m) {
  std::lock_guard lk(manifestMu_);
  manifest_ = std::move(m);
}
