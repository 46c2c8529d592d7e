/*
 * Computes the settings that turn one environment list back into another. It indexes both lists by
 * name and compares them.
 */
#include "start_environment.hpp"

#include <map>

namespace brunora {

namespace {
std::map<std::string, std::string> byName(const Environment& environment) {
  std::map<std::string, std::string> variables;
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    // An entry with an empty name such as "=x" is skipped like one without "="; the value after
    // the first "=" may be empty or hold more "=".
    if (equals == std::string::npos || equals == 0) continue;
    variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));  // the first one counts
  }
  return variables;
}
}  // namespace

std::vector<EnvironmentChange> changesBackTo(const Environment& start, const Environment& now) {
  const auto before = byName(start);
  const auto after = byName(now);
  std::vector<EnvironmentChange> changes;
  for (const auto& [name, value] : after) {
    const auto was = before.find(name);
    if (was == before.end()) changes.push_back({name, std::nullopt});
    else if (was->second != value) changes.push_back({name, was->second});
  }
  for (const auto& [name, value] : before)
    if (!after.contains(name)) changes.push_back({name, value});
  return changes;
}

}  // namespace brunora
