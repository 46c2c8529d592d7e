// Pure rules: validation, ISO times and local dates, route matching, settings precedence.
#include <gtest/gtest.h>

#include "domains/domains.hpp"
#include "rules/validation.hpp"
#include "server/clock.hpp"
#include "server/router.hpp"
#include "server/settings.hpp"

TEST(Validation, Tables) {
  // An address needs exactly one @, no blank, and a dot after the @.
  for (auto [s, ok] : std::vector<std::pair<std::string, bool>>{
           {"a@b", false}, {"a@b.c", true}, {"a b@c.d", false}, {"a@b@c.d", false}})
    EXPECT_EQ(validEmail(s), ok) << s;
  // Strength needs an upper and a lower letter, a digit, a symbol and at least 8 characters;
  // "Abcde1!" has 7.
  for (auto [s, ok] : std::vector<std::pair<std::string, bool>>{
           {"Abcdef1!", true}, {"abcdef1!", false}, {"ABCDEF1!", false}, {"Abcdefg!", false}, {"Abcdefg1", false}, {"Abcde1!", false}})
    EXPECT_EQ(strongPassword(s), ok) << s;
  // Lower-case ASCII only, hyphens neither at an end nor doubled, at most 40 characters.
  for (auto [s, ok] : std::vector<std::pair<std::string, bool>>{
           {"cafe-central", true}, {"-a", false}, {"a-", false}, {"a--b", false}, {"Café", false}, {"a b", false},
           {std::string(41, 'a'), false}, {std::string(40, 'a'), true}})
    EXPECT_EQ(validSlug(s), ok) << s;
  // Two digits each side, hours 00 to 23 and minutes 00 to 59.
  for (auto [s, ok] : std::vector<std::pair<std::string, bool>>{
           {"00:00", true}, {"23:59", true}, {"24:00", false}, {"7:00", false}, {"12:60", false}})
    EXPECT_EQ(validHHmm(s), ok) << s;
  // 2024 is a leap year, so its February 29 passes; the month needs two digits.
  for (auto [s, ok] : std::vector<std::pair<std::string, bool>>{
           {"2024-02-29", true}, {"2025-02-29", false}, {"2025-13-01", false}, {"2025-1-05", false}})
    EXPECT_EQ(isCalendarDate(s), ok) << s;
  EXPECT_TRUE(validColour("#A33B20"));
  EXPECT_FALSE(validColour("red"));
  EXPECT_TRUE(validPin("1234"));
  EXPECT_TRUE(validPin("123456"));
  EXPECT_FALSE(validPin("123"));
  EXPECT_FALSE(validPin("12a4"));
}

TEST(Time, ParseFormatAndLocalDates) {
  // A parse followed by a format gives back the UTC form with milliseconds.
  EXPECT_EQ(isoFormat(*isoParse("2026-03-16T07:00:00.000Z")), "2026-03-16T07:00:00.000Z");
  // The +03:00 offset is removed: 10:00 local is 07:00 UTC.
  EXPECT_EQ(isoFormat(*isoParse("2026-03-16T10:00+03:00")), "2026-03-16T07:00:00.000Z");
  EXPECT_EQ(isoFormat(*isoParse("2026-03-16T07:00:05.5Z")), "2026-03-16T07:00:05.500Z");
  // A date alone, a time without a zone, February 30 and hour 25 each give no value.
  for (const char* s : {"2026-03-16", "2026-03-16T07:00", "yesterday", "2026-02-30T00:00Z", "2026-03-16T25:00Z"})
    EXPECT_FALSE(isoParse(s).has_value()) << s;
  // 180 minutes ahead of 22:30 UTC is 01:30 the next day.
  EXPECT_EQ(localDate(*isoParse("2026-03-15T22:30:00Z"), 180), "2026-03-16");
  // Local midnight at +180 minutes is 21:00 UTC the day before.
  EXPECT_EQ(isoFormat(localDayStart("2026-03-16", 180)), "2026-03-15T21:00:00.000Z");
  // Times are milliseconds, and -1 formats as one millisecond before the epoch.
  EXPECT_EQ(isoFormat(-1), "1969-12-31T23:59:59.999Z");
}

static std::string matched(const Router& r, Method m, const std::string& path) {
  Router::Match out;
  int rc = r.match(m, splitPath(path), out);
  // A nonzero code is the HTTP status as text; otherwise the matched route's pattern.
  return rc ? std::to_string(rc) : out.spec->pattern;
}

TEST(Router, LiteralSegmentsWinAndShapesAreUnique) {
  Router r;
  r.add(allRoutes());
  // Where a literal segment and a parameter could both match, the literal wins.
  EXPECT_EQ(matched(r, Method::Get, "/stores/menu-items/x/overrides"), "/stores/menu-items/{itemId}/overrides");
  EXPECT_EQ(matched(r, Method::Get, "/stores/x/menu"), "/stores/{id}/menu");
  EXPECT_EQ(matched(r, Method::Get, "/stores/x/menu/overrides"), "/stores/{id}/menu/overrides");
  EXPECT_EQ(matched(r, Method::Post, "/modifiers/items/x/assign"), "/modifiers/items/{itemId}/assign");
  // A known path with no route for the method gives 405; an unknown path gives 404.
  EXPECT_EQ(matched(r, Method::Put, "/menu"), "405");
  EXPECT_EQ(matched(r, Method::Get, "/nowhere"), "404");
  Router::Match m;
  ASSERT_EQ(r.match(Method::Delete, splitPath("/menu/items/KR-A%2FB"), m), 0);
  // The %2F is decoded after the path is split, so the slash stays inside one parameter.
  EXPECT_EQ(m.params.at("itemId"), "KR-A/B");
  Router dup;
  // Two patterns that differ only in their parameter's name have the same shape and throw.
  EXPECT_THROW(dup.add({{Method::Get, "/a/{x}", Access::Public, Env::Body, nullptr},
                        {Method::Get, "/a/{y}", Access::Public, Env::Body, nullptr}}),
               std::logic_error);
}

TEST(SettingsParse, FlagsBeatEnvironmentBeatDefaults) {
  auto env = [](const std::string& k) -> std::optional<std::string> {
    if (k == "BACKEND_PORT") return "9000";
    if (k == "BACKEND_SEED") return "bare";
    return std::nullopt;
  };
  // The flag's 18787 beats the environment's 9000, and the environment's "bare" beats the default
  // seed. "--db=:memory:" shows the equals form.
  Settings s = parseSettings({"--port", "18787", "--db=:memory:", "--test-control", "--hash-strength", "min"}, env);
  EXPECT_EQ(s.port, 18787);
  EXPECT_EQ(s.db, ":memory:");
  EXPECT_EQ(s.seed, "bare");
  EXPECT_TRUE(s.testControl);
  EXPECT_EQ(s.hashStrength, HashStrength::Min);
  Settings d = parseSettings({}, [](const std::string&) { return std::nullopt; });
  EXPECT_EQ(d.port, 8787);
  EXPECT_EQ(d.seed, "demo");
  EXPECT_EQ(d.seedAdminEmail, "admin@creperie-du-port.test");
  auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_THROW(parseSettings({"--port", "70000"}, none), SettingsError);
  EXPECT_THROW(parseSettings({"--access-ttl", "0"}, none), SettingsError);
  EXPECT_THROW(parseSettings({"--test-control", "--host", "0.0.0.0"}, none), SettingsError);
  EXPECT_THROW(parseSettings({"--nope"}, none), SettingsError);
}
