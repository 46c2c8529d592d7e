/*
 * Decides whether a page's command call may run. The constructor turns the capability JSON into a
 * map from full built-in names "plugin:<family>|<command>" to entries, each with a local-only flag
 * and window and webview label patterns. check() lets a built-in name run when one of its entries
 * admits the caller's origin and has a pattern matching the caller's window or webview label.
 * Plain names skip the map and depend only on the page being on the host's origin.
 * splitCommandName breaks a name into the parts used for dispatch.
 */
#include "access_rules.hpp"

#include <stdexcept>

#include "text.hpp"

namespace brunora {

namespace {
constexpr std::string_view kBuiltinPrefix = "plugin:";

// Backtracking glob where only '*' and '?' are special. star remembers the last '*' and mark the
// text position it began at; on a mismatch, that '*' absorbs one more character. Example: "ma*n"
// against "main": m and a match, '*' sets star=2, mark=2, 'n'≠'i' so p=3, t=3, 'n' matches, and
// p=4 equals the size, so it matches.
bool globMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}
}  // namespace

LabelPattern::LabelPattern(std::string pattern) : pattern_(std::move(pattern)) {
  // globMatch has no character classes, so '[' and ']' would be taken literally; they are refused
  // here. An empty pattern, which could match only an empty label, is refused too.
  if (pattern_.empty() || pattern_.find_first_of("[]") != std::string::npos)
    throw std::invalid_argument("invalid window pattern: " + pattern_);
}

bool LabelPattern::matches(std::string_view label) const { return globMatch(pattern_, label); }

// Examples: "plugin:shell|open" gives family "shell", command "open"; "plugin:a|b|c" gives command
// "b"; "plugin:shell" gives an empty command. A name without the prefix is kept whole as a host
// command.
CommandName splitCommandName(std::string_view name) {
  CommandName split;
  if (!startsWith(name, kBuiltinPrefix)) {
    split.command = std::string(name);
    return split;
  }
  split.builtin = true;
  const std::string_view rest = name.substr(kBuiltinPrefix.size());
  const std::size_t bar = rest.find('|');
  split.family = std::string(rest.substr(0, bar));
  if (bar != std::string_view::npos) {
    const std::string_view after = rest.substr(bar + 1);
    split.command = std::string(after.substr(0, after.find('|')));
  }
  return split;
}

// at() and get() throw when a key is missing or has the wrong type. All commands share one entry
// built from the same flag and lists, so a command listed twice gets two entries, and entryCount
// counts both.
AccessRules::AccessRules(const nlohmann::json& rules, const HostConfig& config) : origin_(config.originUrl) {
  const bool local = rules.at("executionContext").get<std::string>() == "local";
  CommandEntry entry;
  entry.localOnly = local;
  for (const auto& w : rules.at("windows")) entry.windows.emplace_back(w.get<std::string>());
  for (const auto& w : rules.at("webviews")) entry.webviews.emplace_back(w.get<std::string>());
  for (const auto& [family, commands] : rules.at("commands").items())
    for (const auto& command : commands)
      allowed_[std::string(kBuiltinPrefix) + family + "|" + command.get<std::string>()].push_back(entry);
}

bool AccessRules::isLocal(std::string_view pageAddress) const {
  try {
    // Only scheme and host are compared, so any port on the origin's host counts as local. An
    // unparsable address is never local.
    const Url page = parseUrl(pageAddress);
    return page.scheme == origin_.scheme && page.host == origin_.host;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

const std::vector<CommandEntry>* AccessRules::entriesFor(std::string_view fullName) const {
  const auto it = allowed_.find(fullName);
  return it == allowed_.end() ? nullptr : &it->second;
}

std::size_t AccessRules::entryCount() const {
  std::size_t count = 0;
  for (const auto& [name, entries] : allowed_) count += entries.size();
  return count;
}

AccessVerdict AccessRules::check(std::string_view fullName, const Caller& caller) const {
  const bool local = isLocal(caller.pageAddress);
  // Host commands are judged by origin alone, before any lookup.
  if (!startsWith(fullName, kBuiltinPrefix)) return local ? AccessVerdict::Allowed : AccessVerdict::Refused;
  const auto* entries = entriesFor(fullName);
  if (!entries) return AccessVerdict::Refused;
  for (const CommandEntry& entry : *entries) {
    // A local-only entry is skipped for a remote page, and the remaining entries are still tried.
    if (entry.localOnly && !local) continue;
    for (const auto& pattern : entry.windows)
      if (pattern.matches(caller.windowLabel)) return AccessVerdict::Allowed;
    for (const auto& pattern : entry.webviews)
      if (pattern.matches(caller.webviewLabel)) return AccessVerdict::Allowed;
  }
  return AccessVerdict::Refused;
}

std::string refusalText(std::string_view fullName) {
  return "Command " + std::string(fullName) + " not allowed by ACL";
}

std::string notFoundText(std::string_view commandPart) { return "Command " + std::string(commandPart) + " not found"; }

}  // namespace brunora
