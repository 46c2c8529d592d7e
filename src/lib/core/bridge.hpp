// The page-to-host bridge: messages carry the invocation key, the command name
// and its arguments; answers go back as a {ok, value | error} envelope.
//
// Order of a call: invocation key (a wrong one is dropped without an answer),
// access rules (refusal text), then the family or the host's command table
// (not-found text when nobody answers the name).
//
// Besides calls, the page may ask the host to open an outside address with the
// desktop's application for it ({key, open: address}): only from the host's own
// pages, and only addresses that `isOutsideAddress` accepts; the answer is
// null once an application has it, else the failure's text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access_rules.hpp"
#include "families.hpp"
#include "outcome.hpp"

namespace brunora {

// Handles a host command; false when the name is not one of its commands.
using HostCommandHandler = std::function<bool(std::string_view name, const nlohmann::json& args, Completion done)>;

// Hands an outside address to the desktop; completes with null or the failure's text.
using OutsideOpener = std::function<void(const std::string& address, Completion done)>;

// A fresh random key for this start (32 hexadecimal digits).
std::string makeInvocationKey();

// The envelope sent back to the page for an outcome.
std::string envelopeFor(const Outcome& outcome);

// The message the page script posts for one call.
std::string callMessage(std::string_view key, std::string_view command, const nlohmann::json& args);

// The message the page script posts to open an outside address.
std::string openMessage(std::string_view key, std::string_view address);

class Bridge {
 public:
  Bridge(std::shared_ptr<const AccessRules> rules, std::string invocationKey,
         std::vector<std::shared_ptr<CommandFamily>> families, HostCommandHandler hostCommands,
         OutsideOpener openOutside = {});

  // Handles one posted message. Returns false when the call is dropped and will
  // never be answered; otherwise `reply` receives the envelope exactly once.
  bool receive(std::string_view message, const Caller& caller, std::function<void(std::string)> reply);

  const std::string& invocationKey() const { return key_; }

 private:
  std::shared_ptr<const AccessRules> rules_;
  std::string key_;
  std::vector<std::shared_ptr<CommandFamily>> families_;
  HostCommandHandler hostCommands_;
  OutsideOpener openOutside_;
};

// The initialisation script added to every page of the window before its own
// scripts: host presence flag, bridge object and notification facility, and the
// back-end's API address when the host was started with one.
std::string pageInitScript(std::string_view invocationKey, std::string_view windowLabel,
                           std::string_view webviewLabel, std::string_view apiUrl = {});

// The name of the script message handler the page script posts to.
inline constexpr std::string_view kBridgeHandlerName = "brunora";

}  // namespace brunora
