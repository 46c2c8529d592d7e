#include <gtest/gtest.h>

#include <algorithm>

#include "start_environment.hpp"

namespace brunora {
namespace {

// Applies the changes as a launch context does, and answers the result sorted.
Environment applied(Environment now, const std::vector<EnvironmentChange>& changes) {
  for (const EnvironmentChange& change : changes) {
    std::erase_if(now, [&](const std::string& entry) { return entry.starts_with(change.name + "="); });
    if (change.value) now.push_back(change.name + "=" + *change.value);
  }
  std::sort(now.begin(), now.end());
  return now;
}

TEST(StartEnvironment, AProgramTheHostOpensGetsTheEnvironmentTheHostStartedWith) {
  const Environment start = {"HOME=/home/caisse", "DISPLAY=:0", "GDK_GL=gles", "LANG=fr_FR.UTF-8", "PATH=/usr/bin"};
  // What the host sets for its own drawing, over what it was started with.
  const Environment now = {"HOME=/home/caisse",
                           "DISPLAY=:0",
                           "GDK_GL=disable",
                           "LANG=fr_FR.UTF-8",
                           "WEBKIT_DISABLE_DMABUF_RENDERER=1",
                           "WEBKIT_WEB_RENDER_DEVICE_FILE=/dev/null"};
  const auto changes = changesBackTo(start, now);
  Environment expected = start;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(applied(now, changes), expected);
  for (const EnvironmentChange& change : changes)
    EXPECT_NE(change.name, "HOME") << "an unchanged variable is left alone";
}

TEST(StartEnvironment, KeepsEmptyValuesAndEqualsSignsAndSkipsMalformedEntries) {
  const Environment start = {"EMPTY=", "URL=a=b", "noequals", "=hidden"};
  const Environment now = {"EMPTY=x", "URL=a", "noequals", "=other"};
  EXPECT_EQ(applied(now, changesBackTo(start, now)), (Environment{"=other", "EMPTY=", "URL=a=b", "noequals"}));
  EXPECT_TRUE(changesBackTo(start, start).empty());
}

}  // namespace
}  // namespace brunora
