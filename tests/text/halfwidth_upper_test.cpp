#include "platform/text/halfwidth.h"
#include "platform/text/upper.h"

#include <gtest/gtest.h>

namespace vu::text {
namespace {

struct TextCase {
  const char* in;
  const char* out;
};

// Disk names as users typed them at registration, and what is stored.
const TextCase kHalfWidth[] = {
    {"ＭＳ－ＤＯＳ　６．２", "MS-DOS 6.2"},
    {"ゲーム　ディスク１", "ｹﾞｰﾑ ﾃﾞｨｽｸ1"},
    {"パソコン通信ソフト", "ﾊﾟｿｺﾝ通信ｿﾌﾄ"},
    {"ヴァイオリン", "ｳﾞｧｲｵﾘﾝ"},
    {"（株）アスキー", "(株)ｱｽｷｰ"},
    {"「ＣＤ－ＲＯＭ」、その２。", "｢CD-ROM｣､その2｡"},
    {"ひらがなと漢字", "ひらがなと漢字"},
    {"ＦＯＲＵＭ（ＬＩＢ　３）", "FORUM(LIB 3)"},
    {"＼￥１００", "\\￥100"},  // ￥ has no single-byte form in the code page
    {"ヰヱヵヶヮ", "ヰヱヵヶヮ"},  // katakana without a half-width form
    {"ガ゛ギ゜", "ｶﾞﾞｷﾞﾟ"},      // the separate voicing marks have one
    {"ＡＢＣａｂｃ～！＃", "ABCabc~!#"},
    {"ΑΒΓ・ＸＹＺ", "ΑΒΓ･XYZ"},
    {"plain ascii", "plain ascii"},
    {"", ""},
    {"bad\xff" "byte", "bad\xff" "byte"},
};

TEST(HalfWidth, ConvertsRealNames) {
  for (const auto& c : kHalfWidth) EXPECT_EQ(ToHalfWidth(c.in), c.out) << c.in;
}

// Every character of the Basic Multilingual Plane and a few beyond it: the
// ranges ToHalfWidth converts without asking ICU give what ICU gives.
TEST(HalfWidth, ShortcutsAgreeWithIcuForEveryCharacter) {
  auto utf8 = [](char32_t c) {
    std::string s;
    if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
  };
  int differ = 0;
  for (char32_t c = 0x80; c < 0x10000 + 0x800; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string s = utf8(c);
    if (ToHalfWidth(s) != ToHalfWidthByIcu(s) && ++differ <= 10) ADD_FAILURE() << "U+" << std::hex << unsigned(c);
  }
  EXPECT_EQ(differ, 0);
}

const TextCase kUpper[] = {
    {"readme.txt", "README.TXT"},
    {"Read_Me-1.lzh", "READ_ME-1.LZH"},
    {"ａｂｃ．ｔｘｔ", "ＡＢＣ．ＴＸＴ"},
    {"ﾃﾞｰﾀ.dat", "ﾃﾞｰﾀ.DAT"},
    {"漢字とかなabc", "漢字とかなABC"},
    {"straße", "STRAßE"},  // one character stays one character
    {"αβ", "ΑΒ"},
    {"bad\xff" "x", "BAD\xff" "X"},
};

TEST(Upper, FoldsLettersOnly) {
  for (const auto& c : kUpper) EXPECT_EQ(ToUpper(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vu::text
