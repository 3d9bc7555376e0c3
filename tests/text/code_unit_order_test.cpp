// The lists' order: UTF-16 code units, case included.
#include "platform/text/code_unit_order.h"

#include <gtest/gtest.h>

namespace vu::text {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareCodeUnits, OrdersAsUtf16CodeUnits) {
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"", "", 0},
      {"", "a", -1},
      {"README.TXT", "README.TXT", 0},
      {"B", "a", -1},           // case counts: upper before lower
      {"ab", "abc", -1},
      {"abd", "abc", 1},
      {"あ", "い", -1},
      {"ア", "あ", 1},          // U+30A2 after U+3042
      {"ｱ", "ア", 1},          // half-width U+FF71 after U+30A2
      {"𠀋", "Ａ", -1},         // U+2000B is D840 DC0B, before U+FF21
      {"𠀋", "\xEE\x80\x80", -1},  // and before U+E000, though its bytes sort after
      {"𠀋", "𠀌", -1},         // one high surrogate: the low ones decide
      {"𠀋", "\xF0\x9F\x98\x80", 1},  // U+1F600 before U+2000B
      {"表示a", "表示b", -1},
      {"表\xE7", "表示", 1},     // an invalid byte is 0xDC00 + byte: after U+793A
      {"x\xE3", "x\xE3\x81\x82", 1},  // a cut sequence is not the character it starts
      {"\x80", "\x81", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareCodeUnits(c.a, c.b)), c.sign) << c.a << " | " << c.b;
    EXPECT_EQ(Sign(CompareCodeUnits(c.b, c.a)), -c.sign) << c.b << " | " << c.a;
    EXPECT_EQ(CodeUnitLess(c.a, c.b), c.sign < 0);
  }
}

}  // namespace
}  // namespace vu::text
