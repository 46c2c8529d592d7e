// The built-in command families the host answers: the application's identity
// and the desktop notification facility.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host_config.hpp"
#include "outcome.hpp"

namespace brunora {

class CommandFamily {
 public:
  virtual ~CommandFamily() = default;
  virtual std::string_view name() const = 0;
  // False when the family has no such command.
  virtual bool call(std::string_view command, const nlohmann::json& args, Completion& done) = 0;
};

// "app": version, name and identifier from the package information.
class AppFamily final : public CommandFamily {
 public:
  explicit AppFamily(const HostConfig& config) : config_(config) {}
  std::string_view name() const override { return "app"; }
  bool call(std::string_view command, const nlohmann::json& args, Completion& done) override;

 private:
  const HostConfig& config_;
};

// Shows one desktop notification; completes with null or the failure's text.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show(const std::string& title, const std::string& body, Completion done) = 0;
};

// "notification": the desktop grants notifications without asking the user.
class NotificationFamily final : public CommandFamily {
 public:
  explicit NotificationFamily(std::shared_ptr<Notifier> notifier) : notifier_(std::move(notifier)) {}
  std::string_view name() const override { return "notification"; }
  bool call(std::string_view command, const nlohmann::json& args, Completion& done) override;

 private:
  std::shared_ptr<Notifier> notifier_;
};

}  // namespace brunora
