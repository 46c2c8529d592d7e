/*
 * Checks the access rules built from the generated context with an empty PackedTable. It covers a
 * table of commands and callers with their expected verdicts, the count and shape of the rule
 * entries, the refusal and not-found texts, how command names split at the bar, and which label
 * patterns are accepted. Going by the case names, a Caller is given as window label, webview label
 * and page address.
 */
#include <gtest/gtest.h>

#include "access_rules.hpp"
#include "host_context.hpp"

namespace brunora {
namespace {

// Built once on first use and then shared by every check in this file.
const HostContext& context() {
  static const HostContext built = generatedContext(PackedTable{});
  return built;
}

const Caller kMain{"main", "main", "brunora://localhost/index.html"};

struct Check {
  const char* name;
  std::string command;
  Caller caller;
  AccessVerdict verdict;
};
// Makes GoogleTest print only the case's name for a failing parameter, not the raw contents of the
// struct.
void PrintTo(const Check& c, std::ostream* os) { *os << c.name; }


class AccessChecks : public ::testing::TestWithParam<Check> {};

TEST_P(AccessChecks, DecideByNameWindowAndOrigin) {
  const Check& c = GetParam();
  EXPECT_EQ(context().rules->check(c.command, c.caller), c.verdict);
}

// The last argument names each instance after its Check's name field.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessChecks,
    ::testing::Values(
        Check{"AppVersionFromMain", "plugin:app|version", kMain, AccessVerdict::Allowed},
        Check{"NotifyFromMain", "plugin:notification|notify", kMain, AccessVerdict::Allowed},
        Check{"RequestPermissionFromMain", "plugin:notification|request_permission", kMain, AccessVerdict::Allowed},
        Check{"ToggleMaximizeFromMain", "plugin:window|internal_toggle_maximize", kMain, AccessVerdict::Allowed},
        Check{"WindowSetTitleRefused", "plugin:window|set_title", kMain, AccessVerdict::Refused},
        Check{"AppHideRefused", "plugin:app|hide", kMain, AccessVerdict::Refused},
        Check{"OtherWindowLabel", "plugin:app|version", {"second", "second", "brunora://localhost/"},
              AccessVerdict::Refused},
        Check{"OtherWindowSameWebviewLabel", "plugin:app|version", {"second", "main", "brunora://localhost/"},
              AccessVerdict::Refused},
        Check{"OtherOrigin", "plugin:app|version", {"main", "main", "https://example.com/"}, AccessVerdict::Refused},
        Check{"LookalikeHost", "plugin:app|version", {"main", "main", "brunora://localhost.example.com/"},
              AccessVerdict::Refused},
        Check{"OtherScheme", "plugin:app|version", {"main", "main", "http://localhost/"}, AccessVerdict::Refused},
        Check{"HostCommandFromPackedOrigin", "windows_print_raw", kMain, AccessVerdict::Allowed},
        Check{"HostCommandFromAnyLocalPage", "get_platform", {"other", "other", "brunora://LOCALHOST/x"},
              AccessVerdict::Allowed},
        Check{"HostCommandFromOtherOrigin", "windows_print_raw", {"main", "main", "https://evil.example/"},
              AccessVerdict::Refused},
        Check{"HostCommandFromBlankPage", "get_platform", {"main", "main", ""}, AccessVerdict::Refused},
        Check{"BuiltinWithoutBar", "plugin:app", kMain, AccessVerdict::Refused},
        Check{"CaseDiffers", "plugin:App|version", kMain, AccessVerdict::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry for the notification permission query is the only one for that name. It is limited to
// the local origin, has the single window pattern main, and has no webview patterns.
TEST(AccessRules, HoldOneLocalMainWindowEntryPerPermittedCommand) {
  const AccessRules& rules = *context().rules;
  EXPECT_EQ(rules.entryCount(), 108u);
  const auto* entries = rules.entriesFor("plugin:notification|is_permission_granted");
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_TRUE(entries->front().localOnly);
  ASSERT_EQ(entries->front().windows.size(), 1u);
  EXPECT_EQ(entries->front().windows.front().text(), "main");
  EXPECT_TRUE(entries->front().webviews.empty());
}

// A refusal quotes the full command name, while not-found quotes the name it is given.
TEST(AccessRules, TextsOfRefusalAndNotFound) {
  EXPECT_EQ(refusalText("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(notFoundText("bundle_type"), "Command bundle_type not found");
}

// A second bar stays inside the command part. With no bar, the command part is empty. Without the
// plugin: prefix, builtin is false and the whole name is the command.
TEST(CommandNames, SplitAtTheFirstBarAndIgnoreASecond) {
  const CommandName a = splitCommandName("plugin:app|version|extra");
  EXPECT_TRUE(a.builtin);
  EXPECT_EQ(a.family, "app");
  EXPECT_EQ(a.command, "version");
  const CommandName b = splitCommandName("plugin:app");
  EXPECT_EQ(b.family, "app");
  EXPECT_EQ(b.command, "");
  const CommandName c = splitCommandName("get_platform");
  EXPECT_FALSE(c.builtin);
  EXPECT_EQ(c.command, "get_platform");
}

// A trailing * matches any rest of the label, and an exact pattern rejects longer labels. An
// opening bracket or an empty pattern throws invalid_argument when the pattern is constructed.
TEST(LabelPattern, MatchesWildcardsAndRejectsBrackets) {
  EXPECT_TRUE(LabelPattern("main").matches("main"));
  EXPECT_FALSE(LabelPattern("main").matches("main2"));
  EXPECT_TRUE(LabelPattern("print-*").matches("print-1"));
  EXPECT_THROW(LabelPattern("[main"), std::invalid_argument);
  EXPECT_THROW(LabelPattern(""), std::invalid_argument);
}

}  // namespace
}  // namespace brunora
