/*
 * Carries a page's messages to commands and sends the results back. receive() parses a JSON
 * message and drops it unless its "key" equals the invocation key. It then either handles an
 * "open" request for an outside address, or checks the named command against AccessRules and
 * dispatches it to a matching CommandFamily or to the host handler. Answers go through one
 * Completion that turns an Outcome into an {"ok", "value" or "error"} envelope string. callMessage
 * and openMessage build the matching message strings.
 */
#include "bridge.hpp"

#include <array>
#include <iostream>
#include <random>

#include "outside_address.hpp"

namespace brunora {

using nlohmann::json;

// 32 lowercase hex digits, taken from four 32-bit words of std::random_device, lowest nibble of
// each word first.
std::string makeInvocationKey() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = device();
    for (int j = 0; j < 8; ++j, word >>= 4) key.push_back(kHex[word & 0xF]);
  }
  return key;
}

std::string envelopeFor(const Outcome& outcome) {
  Outcome::Value envelope = Outcome::Value::object();
  envelope["ok"] = outcome.ok;
  if (outcome.ok)
    envelope["value"] = outcome.value;
  else
    envelope["error"] = outcome.error;
  // The replace handler turns invalid UTF-8 in strings into U+FFFD instead of letting dump throw;
  // ensure_ascii is off, so other text passes as is.
  return envelope.dump(-1, ' ', false, Outcome::Value::error_handler_t::replace);
}

std::string callMessage(std::string_view key, std::string_view command, const json& args) {
  return json{{"key", key}, {"cmd", command}, {"args", args}}.dump();
}

std::string openMessage(std::string_view key, std::string_view address) {
  return json{{"key", key}, {"open", address}}.dump();
}

namespace {
bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The XORs of all byte pairs are ORed together, so for equal lengths the loop always runs the
  // full length, wherever the first difference lies.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}
}  // namespace

Bridge::Bridge(std::shared_ptr<const AccessRules> rules, std::string invocationKey,
               std::vector<std::shared_ptr<CommandFamily>> families, HostCommandHandler hostCommands,
               OutsideOpener openOutside)
    : rules_(std::move(rules)),
      key_(std::move(invocationKey)),
      families_(std::move(families)),
      hostCommands_(std::move(hostCommands)),
      openOutside_(std::move(openOutside)) {}

bool Bridge::receive(std::string_view message, const Caller& caller, std::function<void(std::string)> reply) {
  // With exceptions off, malformed text yields a discarded value that is not an object, so key
  // stays null and the message is dropped.
  json call = json::parse(message, nullptr, false);
  const json* key = call.is_object() ? &call["key"] : nullptr;
  if (!key || !key->is_string() || !sameKey(key->get_ref<const std::string&>(), key_)) {
    // The keys themselves stay out of the log: the expected one opens the bridge.
    std::cerr << "brunora-till: dropped a command call that carried a wrong invocation key\n";
    return false;
  }
  // From here on, every branch either calls done with an envelope or hands done on to the opener,
  // a family or the host handler.
  Completion done = [reply = std::move(reply)](Outcome outcome) { reply(envelopeFor(outcome)); };
  if (call.contains("open")) {
    const json& address = call["open"];
    // An open request needs both an opener and a page on the host's origin, and it is answered
    // before any "cmd" is looked at.
    if (!openOutside_ || !rules_->isLocal(caller.pageAddress))
      done(Outcome::failure("opening outside addresses is not allowed from this page"));
    else if (!address.is_string() || !isOutsideAddress(address.get_ref<const std::string&>()))
      done(Outcome::failure("not an address the host opens outside: " + address.dump()));
    else
      openOutside_(address.get<std::string>(), std::move(done));
    return true;
  }
  const json& cmd = call["cmd"];
  if (!cmd.is_string()) {
    done(Outcome::failure("invalid command call: missing command name"));
    return true;
  }
  const std::string& name = cmd.get_ref<const std::string&>();
  // A missing or null "args" becomes an empty object, so commands always receive an object or the
  // value the page sent.
  json args = call.contains("args") ? std::move(call["args"]) : json::object();
  if (args.is_null()) args = json::object();

  // The access check uses the full name. Refusals quote the full name, while not-found texts quote
  // only the command part.
  if (rules_->check(name, caller) == AccessVerdict::Refused) {
    done(Outcome::failure(refusalText(name)));
    return true;
  }
  const CommandName split = splitCommandName(name);
  try {
    if (split.builtin) {
      // A family whose name matches but which declines the command lets later families with the
      // same name try it.
      for (const auto& family : families_)
        if (family->name() == split.family && family->call(split.command, args, done)) return true;
      done(Outcome::failure(notFoundText(split.command)));
    } else if (!hostCommands_(name, args, done)) {
      done(Outcome::failure(notFoundText(name)));
    }
  } catch (const std::exception& e) {
    // done is tested first because calling an empty std::function throws.
    if (done) done(Outcome::failure(e.what()));
  }
  return true;
}

}  // namespace brunora
