// What the server shares with every handler: settings, clock, sign-in counters, secret and the test-control state.
// Owned by App; it knows no domain.
#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "server/clock.hpp"
#include "server/faults.hpp"
#include "server/reply.hpp"
#include "server/settings.hpp"
#include "server/throttle.hpp"

struct Services {
  explicit Services(Settings s) : settings(std::move(s)) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  const Settings settings;
  AdjustableClock clock;
  Throttle throttle;
  Faults faults;
  std::string secret;    // 32 bytes: PIN keys and upload signatures
  std::string mediaDir;  // uploaded files
  int port = 0;          // the bound port, once listening

  // Base of the URLs the back-end hands out (uploads, media, card pages).
  std::string publicUrl() const;

  // The update manifest set through the test control, served before the file and version settings.
  std::optional<Json> manifestOverride() const;
  void setManifestOverride(std::optional<Json> m);

 private:
  mutable std::mutex manifestMu_;
  std::optional<Json> manifest_;
};
