// The lists' order in the logic is the one the list views sort by.
#include "platform/text/code_unit_order.h"

#include <gtest/gtest.h>

#include <QString>

namespace vu::text {
namespace {

TEST(CodeUnitOrder, AgreesWithTheListViewsComparison) {
  const char* texts[] = {"",      "a",     "B",     "README.TXT", "readme.txt", "あ",      "ア",
                         "ｱ",     "Ａ",    "𠀋",    "𠀌",         "😀",         "\xEE\x80\x80", "表示",
                         "表示a", "~",     "～",    "−",          "ー",         "一覧.TXT"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      int qt = QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseSensitive);
      int ours = CompareCodeUnits(a, b);
      EXPECT_EQ((ours > 0) - (ours < 0), (qt > 0) - (qt < 0)) << a << " | " << b;
    }
  }
}

}  // namespace
}  // namespace vu::text
