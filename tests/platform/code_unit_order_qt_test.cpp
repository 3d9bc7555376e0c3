// The lists' order in the logic is the one the list views sort by.
#include "platform/text/code_unit_order.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTreeWidget>

#include <algorithm>

namespace vu::text {
namespace {

const std::vector<std::string> kTexts = {
    "",     "a",    "B",    "README.TXT", "readme.txt", "あ",    "ア",  "ｱ",   "Ａ",      "𠀋", "𠀌",
    "😀",   "\xEE\x80\x80", "表示", "表示a", "~",    "～",   "−",   "ー",    "一覧.TXT", "a",   "B",
};

TEST(CodeUnitOrder, AgreesWithTheListViewsComparison) {
  for (const auto& a : kTexts) {
    for (const auto& b : kTexts) {
      int qt = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseSensitive);
      int ours = CompareCodeUnits(a, b);
      EXPECT_EQ((ours > 0) - (ours < 0), (qt > 0) - (qt < 0)) << a << " | " << b;
    }
  }
}

TEST(CodeUnitOrder, SortsAListAsAListViewDoes) {
  // The second column numbers the rows, so equal texts show whether their
  // order was kept.
  QTreeWidget view;
  view.setColumnCount(2);
  std::vector<std::pair<std::string, int>> rows;
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    rows.emplace_back(kTexts[i], static_cast<int>(i));
    view.addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(kTexts[i]), QString::number(i)}));
  }
  view.sortItems(0, Qt::AscendingOrder);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return CodeUnitLess(a.first, b.first); });
  for (int i = 0; i < view.topLevelItemCount(); ++i) {
    EXPECT_EQ(view.topLevelItem(i)->text(1).toInt(), rows[static_cast<std::size_t>(i)].second) << i;
  }
}

}  // namespace
}  // namespace vu::text
