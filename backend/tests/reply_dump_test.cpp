// An answer's text is the one nlohmann's dump (UTF-8 kept, invalid sequences replaced) gives, whatever it holds.
#include <gtest/gtest.h>

#include "server/reply.hpp"

namespace {

std::string reference(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(DumpJson, StringsAsNlohmannWritesThem) {
  const std::vector<std::string> texts = {
      "",
      "Crêpe complète",
      "CMD-0042",
      "guillemet \" et barre \\",
      "ligne\nsuivante\tet\r\b\f",
      std::string("nul\0au milieu", 13),
      "\x01\x1f\x7f",
      "€ 𝄞 日本",
      "\xC3",              // cut short
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xE2\x82",          // cut short, three bytes
      "ok\xFF",
      "\xF0\x9F\x98",
      "\xE0\x80\xAF",
  };
  for (const auto& t : texts) {
    EXPECT_EQ(dumpJson(Json(t)), reference(Json(t))) << t;
    Json keyed = Json::object();
    keyed[t] = t;
    EXPECT_EQ(dumpJson(keyed), reference(keyed)) << t;
  }
}

TEST(DumpJson, ValuesAndNestingAsNlohmannWritesThem) {
  Json order = {{"id", "ord_1"},
                {"total", 29000},
                {"price", 12500.5},
                {"tiny", 1e-7},
                {"big", 1e300},
                {"neg", -3},
                {"u", static_cast<uint64_t>(18446744073709551615ULL)},
                {"min", INT64_MIN},
                {"nan", std::nan("")},
                {"ok", true},
                {"no", false},
                {"none", nullptr},
                {"empty", Json::object()},
                {"list", Json::array()},
                {"items", Json::array({Json{{"name", "Coca 33 cl"}, {"options", Json::array({1, 2.25, "x"})}}, 3})}};
  EXPECT_EQ(dumpJson(order), reference(order));
  EXPECT_EQ(dumpJson(Json::array({Json::array({Json::array()}), Json::object()})), "[[[]],{}]");
  EXPECT_EQ(dumpJson(Json(0.1)), reference(Json(0.1)));
}

}  // namespace
