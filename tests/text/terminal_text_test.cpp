// What reaches a terminal from a name: controls and broken bytes as \xNN,
// every other character, Japanese among them, as it is.
#include "platform/text/terminal_text.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

TEST(TerminalSafe, ShowsControlsAndBrokenBytesAsHex) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"写真 2024/ｶﾀﾛｸﾞ", "写真 2024/ｶﾀﾛｸﾞ"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\rb\nc\td", "a\\x0Db\\x0Ac\\x09d"},
      {"del\x7f", "del\\x7F"},
      {"csi\xc2\x9b" "31m", "csi\\x9B31m"},           // C1 in UTF-8
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},              // U+00A0 is text
      {"bad\xff\xfe", "bad\\xFF\\xFE"},              // not UTF-8
      {"cut\xe5\x86", "cut\\xE5\\x86"},              // a character cut short
      {"over\xc0\xaf", "over\\xC0\\xAF"},            // overlong "/"
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vu
