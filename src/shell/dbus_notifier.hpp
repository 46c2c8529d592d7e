// Desktop notifications through org.freedesktop.Notifications on the session bus.
#pragma once

#include "families.hpp"

namespace brunora::shell {

class DbusNotifier final : public Notifier {
 public:
  explicit DbusNotifier(std::string appName) : appName_(std::move(appName)) {}
  void show(const std::string& title, const std::string& body, Completion done) override;

 private:
  std::string appName_;
};

}  // namespace brunora::shell
