// Queue names on their way to and from the spooler's UTF-16.
#include <gtest/gtest.h>

#include "utf16.hpp"

namespace brunora {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
  for (const std::string text : {"", "Caisse", "Étage-€", "Bar \xF0\x9F\x8D\xBA"}) {
    const std::u16string wide = utf16FromUtf8(text);
    EXPECT_EQ(utf8FromUtf16(wide.c_str()), text);
  }
  EXPECT_EQ(utf16FromUtf8("\xF0\x9F\x8D\xBA"), (std::u16string{0xD83C, 0xDF7A}));
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string text;
    std::u16string wide;
  };
  for (const Case& c : {Case{"a\xFF" "b", u"a\uFFFDb"},          // not a lead byte
                        Case{"\xC3", u"\uFFFD"},                  // cut short
                        Case{"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong
                        Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
                        Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}}) {  // above U+10FFFF
    EXPECT_EQ(utf16FromUtf8(c.text), c.wide);
  }
}

TEST(Utf16, ALoneSurrogateHasNoText) {
  const char16_t high[] = {u'A', 0xD83C, u'B', 0};
  const char16_t low[] = {0xDF7A, 0};
  EXPECT_EQ(utf8FromUtf16(high), std::nullopt);
  EXPECT_EQ(utf8FromUtf16(low), std::nullopt);
}

}  // namespace
}  // namespace brunora
