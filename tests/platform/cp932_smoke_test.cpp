#include "platform/text/cp932.h"

#include <gtest/gtest.h>

namespace vu::text {
namespace {

TEST(Cp932, RoundTripsJapaneseAndMarksWhatItCannotHold) {
  EXPECT_EQ(Cp932FromUtf8("表"), "\x95\x5c");
  EXPECT_EQ(Utf8FromCp932("\x95\x5c"), "表");
  EXPECT_EQ(Cp932FromUtf8("\xef\xbc\x8d"), "\x81\x7c");  // U+FF0D full-width minus
  EXPECT_EQ(Cp932FromUtf8("a😀b"), "a?b");
  EXPECT_EQ(Cp932FromUtf8("a\xff" "b"), "a?b");
}

// Every length around the word size, with one high byte at each place: the
// words and the bytes after the last whole one are all looked at.
TEST(Cp932, IsAsciiSeesAHighByteAnywhere) {
  for (std::size_t n = 0; n <= 26; ++n) {
    const std::string plain(n, 'a');
    EXPECT_TRUE(IsAscii(plain)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string s = plain;
      s[at] = '\x80';
      EXPECT_FALSE(IsAscii(s)) << n << " bytes, high at " << at;
    }
  }
}

}  // namespace
}  // namespace vu::text
