// Which calls of the page may run.
//
// Built-in commands ("plugin:<family>|<command>") run only when a resolved
// entry of the main-window capability matches the calling window and origin.
// The host's own commands (plain names) run for the packed origin only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_config.hpp"

namespace brunora {

// A "*" / "?" pattern matched against a label.
class LabelPattern {
 public:
  // Throws std::invalid_argument for an empty pattern or one with "[" or "]".
  explicit LabelPattern(std::string pattern);
  bool matches(std::string_view label) const;
  const std::string& text() const { return pattern_; }

 private:
  std::string pattern_;
};

struct CommandEntry {
  bool localOnly = true;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
};

struct Caller {
  std::string windowLabel;
  std::string webviewLabel;
  std::string pageAddress;
};

struct CommandName {
  bool builtin = false;
  std::string family;   // built-in only
  std::string command;  // built-in: the text after the first "|" up to a second one; host: the whole name
};

CommandName splitCommandName(std::string_view name);

enum class AccessVerdict { Allowed, Refused };

class AccessRules {
 public:
  // `rules` is the capability file; `config` gives the local origins.
  AccessRules(const nlohmann::json& rules, const HostConfig& config);

  // True when the page's address has the scheme and host of the host's origin.
  bool isLocal(std::string_view pageAddress) const;

  AccessVerdict check(std::string_view fullName, const Caller& caller) const;

  const std::vector<CommandEntry>* entriesFor(std::string_view fullName) const;
  std::size_t entryCount() const;

 private:
  std::map<std::string, std::vector<CommandEntry>, std::less<>> allowed_;
  Url origin_;
};

std::string refusalText(std::string_view fullName);
std::string notFoundText(std::string_view commandPart);

}  // namespace brunora
