// The programs the till opens (the browser, mail, the text messages application) get the
// environment the host was started with, not the one the host has set for its own drawing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brunora {

// "NAME=value" entries, as in `environ`.
using Environment = std::vector<std::string>;

struct EnvironmentChange {
  std::string name;
  std::optional<std::string> value;  // none: the variable is removed
};

// What to change in the environment `now` so that it is `start` again: the variables set or
// changed since are put back or removed, those removed since come back. Entries without "="
// are left out.
std::vector<EnvironmentChange> changesBackTo(const Environment& start, const Environment& now);

}  // namespace brunora
