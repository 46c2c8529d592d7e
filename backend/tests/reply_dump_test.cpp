// An answer's text is the one nlohmann's dump (UTF-8 kept, invalid sequences replaced) gives, whatever it holds.
#include <gtest/gtest.h>

#include "server/reply.hpp"

namespace {

// The expected text: no indentation, non-ASCII characters kept as they are, and invalid UTF-8
// replaced rather than thrown on.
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
  // Each text is checked both as a value and as an object key, since keys go through the same
  // escaping.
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
  // Nested empty containers are written without spaces; this is checked against a literal, not the
  // reference.
  EXPECT_EQ(dumpJson(Json::array({Json::array({Json::array()}), Json::object()})), "[[[]],{}]");
  // 0.1 has no exact binary value, so this checks that the shortest text that reads back the same
  // is written.
  EXPECT_EQ(dumpJson(Json(0.1)), reference(Json(0.1)));
}

TEST(AsciiJson, EscapesEveryCharacterPastAsciiAndReadsBackTheSame) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"name":"Coca 33 cl"})", R"({"name":"Coca 33 cl"})"},
      {R"({"name":"Complète"})", R"({"name":"Compl\u00e8te"})"},
      {R"(["€","日本"])", R"(["\u20ac","\u65e5\u672c"])"},
      {R"(["🎱 Billard"])", R"(["\ud83c\udfb1 Billard"])"},
      {"[\"ok\xFF\"]", R"(["ok\ufffd"])"},
      {"[\"\xE2\x82\"]", R"(["\ufffd\ufffd"])"},
      {R"(["déjà \"cité\" \u00e9"])", R"(["d\u00e9j\u00e0 \"cit\u00e9\" \u00e9"])"},
  };
  for (const auto& [text, ascii] : cases) {
    std::string out = asciiJson(text);
    EXPECT_EQ(out, ascii) << text;
    // Every byte of the output must be below 0x80.
    for (unsigned char c : out) EXPECT_LT(c, 0x80) << text;
    // Well-formed text reads back as the same values.
    if (Json::accept(text)) EXPECT_EQ(Json::parse(out), Json::parse(text)) << text;
  }
}

TEST(AsciiJson, StringsWrittenInAsciiReadBackAsThemselves) {
  for (const std::string& text : {std::string(""), std::string("Crêpe \"maison\" \\ 🎱"), std::string("a\nb\tc\r\b\f\x01\x1f\x7f"),
                                  std::string("nul\0ici", 7), std::string("€ 𝄞 日本")}) {
    std::string out;
    // Appends the quoted, escaped string to `out`.
    putAsciiString(out, text);
    for (unsigned char c : out) EXPECT_LT(c, 0x80) << text;
    EXPECT_EQ(Json::parse(out), Json(text)) << out;
  }
  // A sequence cut short at the end of the text still gives one replacement character.
  std::string cut;
  putAsciiString(cut, "ok\xC3");
  EXPECT_EQ(cut, R"("ok\ufffd")");
}

}  // namespace
