// The windows over the wide fixture: the catalog window shows the disk's
// true count and bytes and hands them to the browser, which shows every
// folder and file; a damaged wide.dat is refused as a missing data file.
#include <QTreeWidget>

#include "catalog/ui/Main.h"
#include "tests/browse/ui/browser_fixture.h"
#include "tests/catalog/wide_fixture.h"

namespace vu::catalog_ui_test {
namespace {

namespace fx = catalog::fixture::wide;

class WideWindows : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    fx::WriteWideDisk(data_, /*with_sample=*/true);
  }
  // The browser on WIDE as a double-click in the catalog window opens it.
  frDataBase* OpenWide() {
    Main* m = ShowMain();
    QApplication::processEvents();
    QTreeWidgetItem* row = m->ListView1->topLevelItem(m->RowOf("WIDE"));
    m->ListView1->setCurrentItem(row);
    const QRect r = m->ListView1->visualItemRect(row);
    QTest::mouseClick(m->ListView1->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(m->ListView1->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* b = qobject_cast<frDataBase*>(w); b && b->isVisible()) return b;
    }
    return nullptr;
  }
  static QTreeWidgetItem* Child(QTreeWidgetItem* n, const QString& name) {
    for (int i = 0; n && i < n->childCount(); ++i) {
      if (n->child(i)->text(0) == name) return n->child(i);
    }
    return nullptr;
  }
};

TEST_F(WideWindows, TheCatalogWindowShowsTheTrueSize) {
  Main* m = ShowMain();
  QApplication::processEvents();
  const int row = m->RowOf("WIDE");
  ASSERT_GE(row, 0);
  QTreeWidgetItem* it = m->ListView1->topLevelItem(row);
  EXPECT_EQ(it->text(1), "500GB");
  EXPECT_EQ(it->text(2), "7168MB");
  EXPECT_EQ(it->text(3), "40000");
}

TEST_F(WideWindows, TheBrowserShowsEveryFolderAndFile) {
  frDataBase* w = OpenWide();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(boxes_.shown().empty()) << boxes_.shown()[0].text;
  EXPECT_EQ(Shared().DirCount, fx::kDirs);
  EXPECT_EQ(Shared().FileCount, fx::kFiles);
  ASSERT_EQ(Shared().DirEnd.size(), static_cast<std::size_t>(fx::kDirs + 1));
  QStringList root = Column(w->ListView1, 0);
  EXPECT_TRUE(root.contains("ß.txt") && root.contains("ǅ.txt") && root.contains(QString::fromStdString(fx::kLongName)));
  EXPECT_EQ(root.size(), 10);

  QTreeWidgetItem* n = w->TreeView1->topLevelItem(0);
  for (const char* part : {"D0032", "D0065", "D0131", "D0262", "D0525", "D1050", "D2100"}) n = Child(n, part);
  ASSERT_NE(n, nullptr);
  // Seven levels down the node lies right of the narrow tree pane: the
  // click's signal itself.
  emit w->TreeView1->itemClicked(n, 0);
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 109);
  EXPECT_EQ(Shared().ShownLast, fx::kFiles);
}

TEST_F(WideWindows, EveryFillSortsAsTheListsOwnSortWould) {
  frDataBase* w = OpenWide();
  ASSERT_NE(w, nullptr);
  // The root (names of several scripts) and D0001 (one title and one date
  // among 19 rows: ties that must stay in record order).
  for (QTreeWidgetItem* node : {w->TreeView1->topLevelItem(0), Child(w->TreeView1->topLevelItem(0), "D0001")}) {
    ASSERT_NE(node, nullptr);
    const int position = node->data(0, Qt::UserRole).toInt() + 1;
    std::vector<browse::FileRow> rows;
    ASSERT_TRUE(browse::ReadRows(catalog::CatalogStore("."), "WIDE", browse::RangeOf(w->view(), position), nullptr, rows));
    for (int column = 0; column < 3; ++column) {
      for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        w->ColumnClick(column);  // the clicks alternate ascending and descending
        w->NodeClick(node);
        QTreeWidget oracle;  // the records in file order, sorted by the list itself
        oracle.setColumnCount(3);
        for (const auto& r : rows) {
          oracle.addTopLevelItem(new QTreeWidgetItem(
              {QString::fromStdString(r.name), QString::fromStdString(r.title), QString::fromStdString(r.date)}));
        }
        oracle.sortItems(column, order);
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(Column(w->ListView1, c), Column(&oracle, c)) << node->text(0).toStdString() << " by " << column;
        }
      }
    }
  }
}

TEST_F(WideWindows, ADamagedWideFileIsAMissingDataFile) {
  std::string bytes = catalog::fixture::ReadBytes(data_ / "WIDE" / "wide.dat");
  bytes[bytes.size() - 3] ^= 1;
  catalog::fixture::WriteBytes(data_ / "WIDE" / "wide.dat", bytes);
  frDataBase* w = OpenWide();
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(boxes_.shown().empty());
  EXPECT_EQ(boxes_.shown()[0].text.substr(0, boxes_.shown()[0].text.find('\r')), "データファイルが見つかりません");
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace vu::catalog_ui_test
