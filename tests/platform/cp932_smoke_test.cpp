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

}  // namespace
}  // namespace vu::text
