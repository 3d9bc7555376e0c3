#include "platform/text/like.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

struct LikeCase {
  const char* text;
  const char* pattern;
  LikeResult expected;
};

constexpr auto M = LikeResult::Match;
constexpr auto N = LikeResult::NoMatch;
constexpr auto B = LikeResult::BadPattern;

const LikeCase kCases[] = {
    // The listing test for directory entries.
    {" <DOS>", " <*>", M},
    {" <..>", " <*>", M},
    {"<DOS>", " <*>", N},
    {" <DOS", " <*>", N},
    {"README.TXT", " <*>", N},
    // Stars, including none, several, and backtracking.
    {"", "*", M},
    {"ABC", "*", M},
    {"ABC", "A*C", M},
    {"AC", "A*C", M},
    {"ABCBC", "A*BC", M},
    {"ABCBD", "A*BC", N},
    {"A.B.C", "*.*.*", M},
    {"FOO", "*.*", N},
    {"FOO.", "*.*", M},
    // One character, digits.
    {"AB", "A?", M},
    {"A", "A?", N},
    {"A1", "A#", M},
    {"AX", "A#", N},
    // Lists, ranges, negation, literal specials.
    {"B", "[ABC]", M},
    {"D", "[ABC]", N},
    {"M", "[A-Z]", M},
    {"m", "[A-Z]", N},
    {"D", "[!ABC]", M},
    {"A", "[!ABC]", N},
    {"*", "[*]", M},
    {"X", "[*]", N},
    {"?A", "[?]A", M},
    {"#", "[#]", M},
    {"[", "[[]", M},
    // Case is kept.
    {"abc", "ABC", N},
    {"ABC", "ABC", M},
    // Whole text only.
    {"ABCD", "ABC", N},
    {"XABC", "ABC", N},
    // Japanese characters are one character each.
    {"表計算.LZH", "??*.LZH", M},
    {"表", "?", M},
    {"ソフト", "[ア-ン]*", M},
    {"あ", "[ア-ン]", N},
    // Bad patterns are seen by the caller.
    {"A", "[A", B},
    {"A", "A[!", B},
    {"A", "[Z-A]", B},
};

TEST(Like, TableOfCases) {
  for (const auto& c : kCases) {
    EXPECT_EQ(Like(c.text, c.pattern), c.expected) << "text '" << c.text << "' pattern '" << c.pattern << "'";
  }
}

TEST(Like, InvalidUtf8ByteIsOneCharacterMatchingOnlyItself) {
  const std::string raw = "A\xff" "B";
  EXPECT_EQ(Like(raw, "A?B"), M);
  EXPECT_EQ(Like(raw, "A\xff" "B"), M);
  EXPECT_EQ(Like(raw, "A\xfe" "B"), N);
  EXPECT_EQ(Like(raw, "A??B"), N);
}

TEST(Like, CompiledPatternReportsWhy) {
  std::string error;
  EXPECT_FALSE(LikePattern::Compile("[abc", &error).has_value());
  EXPECT_EQ(error, "パターンの「[」が閉じていません");
  EXPECT_FALSE(LikePattern::Compile("[z-a]", &error).has_value());
  EXPECT_EQ(error, "パターンの「[ ]」の範囲が逆順です");
}

}  // namespace
}  // namespace vu
