// The disk browser over the sample catalog: the tree and the root's files
// on opening, node clicks, the bar's drops, the one sort toggle, the
// pop-up menu, keys that move the row, damaged disks and leaving.
#include "browse/ui/frDataBase.h"

#include <QClipboard>
#include <QFrame>
#include <QMimeData>
#include <QScrollBar>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTreeWidget>

#include "catalog/catalog_check.h"
#include "catalog/ui/frmMenus.h"
#include "catalog/ui/frmWhat.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/choosers.h"
#include "platform/ui/twips.h"
#include "tests/browse/ui/browser_fixture.h"
#include "tests/qt_wait.h"
#include "tests/state/placement_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

// Drives a real browser window over the sample disk, then checks three places against each other:
// the widgets, Shared(), and the files written in the data directory. Open() reads the disk, so a
// test that changes dir.dat, file.dat or a setting writes it first and opens a window afterwards.
// Input comes as mouse and key events where the route to the handler matters, and as emitted
// signals, triggered actions or direct calls elsewhere. boxes_ gathers the message boxes of a
// whole test, so a second box is looked up at index 1.
class Browser : public BrowserTest {
 protected:
  // Walks down from the root by the names between backslashes. The first part is skipped because
  // it is the root itself, so "Root" alone returns the root item. A part that isn't found makes n
  // null, and it stays null through the remaining parts, so callers get null for a wrong path.
  QTreeWidgetItem* Node(frDataBase* w, const QString& path) {
    QTreeWidgetItem* n = w->TreeView1->topLevelItem(0);
    for (const QString& part : path.split('\\').mid(1)) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; n && i < n->childCount(); ++i) {
        if (n->child(i)->text(0) == part) next = n->child(i);
      }
      n = next;
    }
    return n;
  }
  // row counts from 0 in the order the list shows, not in record order; Shared().SelectedRow
  // counts the same rows from 1.
  void RightClickRow(frDataBase* w, int row) {
    QRect r = w->ListView1->visualItemRect(w->ListView1->topLevelItem(row));
    QTest::mouseClick(w->ListView1->viewport(), Qt::RightButton, {}, r.center());
  }
};

TEST_F(Browser, OpensOnTheRootWithTheFirstLevelShown) {
  frDataBase* w = Open();
  EXPECT_EQ(w->windowTitle(), "ファイル名表示：DOSツール");
  ASSERT_EQ(w->TreeView1->topLevelItemCount(), 1);
  QTreeWidgetItem* root = w->TreeView1->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Root");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(w->TreeView1->currentItem(), root);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "DOS");
  EXPECT_FALSE(root->child(0)->isExpanded());
  // BIN is already in the tree although DOS is collapsed: the levels below are filled in on
  // opening, not on expanding.
  EXPECT_EQ(root->child(0)->child(0)->text(0), "BIN");
  EXPECT_EQ(Column(w->ListView1, 0), (QStringList{"README.TXT", "表示.LZH"}));
  EXPECT_EQ(Column(w->ListView1, 2), (QStringList{"97/05/12", "97/05/13"}));
  EXPECT_EQ(w->ListView1->headerItem()->text(1), "タイトル");
  // One entry for the root and each directory in dir.dat order, holding the number of its last
  // file. A directory's files start one after the previous entry: root 1 to 2, DOS 3 to 2 (none),
  // UTIL 3 to 3, BIN 4 to 4. DirCount is 3 because it leaves the root out.
  EXPECT_EQ(Shared().DirEnd, (std::vector<int>{2, 2, 3, 4}));
  EXPECT_TRUE(Shared().DiskViewWhole);
}

TEST_F(Browser, TheTreeWidensToTheRowsItShowsAndScrolls) {
  frDataBase* w = Open();
  QTreeWidget* tree = w->TreeView1;
  tree->setIndentation(120);  // deep rows: wider than the pane
  QTreeWidgetItem* dos = tree->topLevelItem(0)->child(0);
  ASSERT_EQ(dos->child(0)->text(0), "BIN");
  // BIN sits two levels below the root, and the root has an indentation of its own, so its text
  // starts 3 * 120 = 360 pixels in. The assertion after this makes sure that the pane really is
  // too narrow, without which the scroll bar check would prove nothing.
  const int bin = 3 * tree->indentation() + tree->fontMetrics().horizontalAdvance("BIN");
  ASSERT_GT(bin, tree->viewport()->width());
  EXPECT_LT(tree->columnWidth(0), bin);  // not measured before it shows
  dos->setExpanded(true);
  // The new width is only looked at once the events that follow the expansion have run.
  QApplication::processEvents();
  EXPECT_GE(tree->columnWidth(0), bin);
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

TEST_F(Browser, NodeClicksShowTheirDirectorysFiles) {
  frDataBase* w = Open();
  struct Case {
    const char* path;
    int first, last;
    QStringList names;
  } cases[] = {
      {"Root\\DOS", 3, 2, {}},
      {"Root\\DOS\\BIN", 4, 4, {"LHA.EXE"}},
      {"Root\\UTIL", 3, 3, {"ソフト一覧.TXT"}},
      {"Root", 1, 2, {"README.TXT", "表示.LZH"}},
  };
  // The root comes last so that its two rows are still listed for the title check after the loop.
  // An empty directory shows as a first number one above the last, as DOS does with 3 and 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QTreeWidgetItem* n = Node(w, QString::fromUtf8(c.path));
    ASSERT_NE(n, nullptr);
    // BIN starts under a collapsed DOS and has no rectangle to click. Scrolling to an item also
    // expands its parents, so the click below lands on the row.
    w->TreeView1->scrollToItem(n);
    QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(n).center());
    EXPECT_EQ(Shared().CurrentDirPath, c.path);
    EXPECT_EQ(Shared().ShownFirst, c.first);
    EXPECT_EQ(Shared().ShownLast, c.last);
    EXPECT_EQ(Column(w->ListView1, 0), c.names);
  }
  EXPECT_EQ(Column(w->ListView1, 1), (QStringList{"", ""}));
}

TEST_F(Browser, TheBarMovesWhereItIsDropped) {
  frDataBase* w = Open();
  w->resize(ui::TwipsToPixels(9000), ui::TwipsToPixels(4500));
  QApplication::processEvents();
  // Taken after the resize, so the drop is measured from the bar's place in the 9000-twip window.
  // The tolerance of 15 twips is one pixel at 96 dpi, the most that rounding between the units
  // should cost.
  const int start = w->splitterX();
  // On the list at x = 500 twips: 500 + the bar's 70 further right.
  w->DropSplitter(w->ListView1, QPoint(ui::TwipsToPixels(500), 5));
  EXPECT_NEAR(w->splitterX(), start + 570, 15);
  // The tree begins at the window's left edge, so a drop on it gives the bar's new place directly,
  // with nothing added to the 1200.
  w->DropSplitter(w->TreeView1, QPoint(ui::TwipsToPixels(1200), 5));
  EXPECT_NEAR(w->splitterX(), 1200, 15);
  EXPECT_NEAR(ui::PixelsToTwips(w->Picture1->x()), 1200, 15);
  w->DropSplitter(nullptr, QPoint(3, 3));  // outside the window
  EXPECT_NEAR(w->splitterX(), 1200, 15);
  // Too narrow for the list: the list and its frame go, the tree stays.
  w->DropSplitter(w->centralWidget(), QPoint(w->centralWidget()->width() - 5, 5));
  EXPECT_FALSE(w->ListView1->isVisible());
  EXPECT_FALSE(w->Frame1->isVisible());
  EXPECT_TRUE(w->TreeView1->isVisible());
}

TEST_F(Browser, OneSortToggleForEveryColumn) {
  // Replaces the root's two records and keeps the rest from byte 660 on, two records of 330 bytes,
  // so the directory ranges still fit. Names and titles run in opposite orders: A.TXT has the
  // later title. A sort by the wrong column therefore shows.
  WriteBytes(data_ / kDiskNameUtf8 / "file.dat",
             FileRecordBytes("B.TXT", 5, "\x82\xa0", 1, "97/01/01", 0, 1) +  // title あ
                 FileRecordBytes("A.TXT", 5, "\x82\xa2", 1, "97/01/02", 0, 1) +  // title い
                 ReadBytes(data_ / kDiskNameUtf8 / "file.dat").substr(2 * 330));
  frDataBase* w = Open();
  EXPECT_EQ(Column(w->ListView1, 0), (QStringList{"A.TXT", "B.TXT"}));  // by name at first
  w->ListView1->header()->sectionClicked(0);
  EXPECT_EQ(Column(w->ListView1, 0), (QStringList{"A.TXT", "B.TXT"}));  // ascending
  // The direction belongs to the list and not to the column. A toggle for each column would start
  // this one ascending and give あ first.
  w->ListView1->header()->sectionClicked(1);
  EXPECT_EQ(Column(w->ListView1, 1), (QStringList{"い", "あ"}));  // the next click: descending
  // A list filled again keeps the order last chosen, by name descending too.
  w->ListView1->header()->sectionClicked(0);
  // Fourth click in all: ascending, descending, ascending, descending. Two clicks on the name
  // column are needed to end on descending, which differs from the order at first.
  w->ListView1->header()->sectionClicked(0);
  w->NodeClick(w->TreeView1->topLevelItem(0));
  EXPECT_EQ(Column(w->ListView1, 0), (QStringList{"B.TXT", "A.TXT"}));
}

TEST_F(Browser, ARightClickShowsTheDatabaseMenuAndNoTitleDialog) {
  frDataBase* w = Open();
  RightClickRow(w, 1);
  QMenu* menu = frmMenus::Instance()->DataBase110;
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return menu->isVisible(); }));
  // The right click has already selected the row under it, the second one, which the menu's
  // commands then act on.
  EXPECT_EQ(Shared().SelectedRow, 2);
  EXPECT_EQ(Shared().SelectedName, "表示.LZH");
  EXPECT_TRUE(menu->findChild<QAction*>("sssSakujo")->isVisible());
  // Hidden before the next click, or the second wait would be met by the menu still open from the
  // first.
  menu->hide();
  // Off the rows: "追加" alone.
  QTest::mouseClick(w->ListView1->viewport(), Qt::RightButton, {}, QPoint(5, w->ListView1->viewport()->height() - 3));
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return menu->isVisible(); }));
  EXPECT_FALSE(menu->findChild<QAction*>("sssSakujo")->isVisible());
  EXPECT_TRUE(menu->findChild<QAction*>("sssTuika")->isVisible());
  menu->hide();
}

TEST_F(Browser, KeysThatMoveTheRowCountAsAClick) {
  frDataBase* w = Open();
  w->ListView1->setFocus();
  // Fixes the starting row, so that one Down lands on the second.
  w->ListView1->setCurrentItem(w->ListView1->topLevelItem(0));
  QTest::keyClick(w->ListView1, Qt::Key_Down);
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return Shared().SelectedName == "表示.LZH"; }));
  EXPECT_EQ(Shared().SelectedRow, 2);
}

TEST_F(Browser, ADamagedDiskShowsWhatItCanAndSaysWhere) {
  // BIN's parent is itself: the tree ends before it.
  WriteBytes(data_ / kDiskNameUtf8 / "dir.dat", DirRecordBytes("a:", 2, 2, 0) + DirRecordBytes("DOS", 3, 2, 0) +
                                                     DirRecordBytes("UTIL", 4, 3, 0) + DirRecordBytes("BIN", 3, 4, 3));
  // The message counts records from 1 while a parent is given from 0, so BIN, with parent 3, is
  // the fourth record. DOS and UTIL come before it and stay in the tree.
  frDataBase* w = Open();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text.substr(0, boxes_.shown()[0].text.find('\r')), "データファイルが見つかりません");
  EXPECT_NE(boxes_.shown()[0].text.find("dir.dat の 4 件目"), std::string::npos) << boxes_.shown()[0].text;
  EXPECT_EQ(boxes_.shown()[0].title, "注意");
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Critical);
  EXPECT_EQ(w->TreeView1->topLevelItem(0)->childCount(), 2);
  EXPECT_FALSE(Shared().DiskViewWhole);

  // UTIL's LastFile past the disk's files: that directory cannot be listed.
  WriteBytes(data_ / kDiskNameUtf8 / "dir.dat", DirRecordBytes("a:", 2, 2, 0) + DirRecordBytes("DOS", 3, 2, 0) +
                                                     DirRecordBytes("UTIL", 4, 9, 0) + DirRecordBytes("BIN", 3, 9, 1));
  // UTIL now claims files 3 to 9 of a disk that has 4. BIN ends at 9 too, which leaves it the
  // empty range 10 to 9. The root's range, 1 to 2, is untouched and can still be listed.
  w = Open();
  QTreeWidgetItem* util = Node(w, "Root\\UTIL");
  ASSERT_NE(util, nullptr);
  w->NodeClick(util);
  // The first disk's box is still counted, so this one has added a single box.
  ASSERT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(boxes_.shown()[1].text.substr(0, boxes_.shown()[1].text.find('\r')), "データが表示できません");
  EXPECT_EQ(boxes_.shown()[1].title, "エラー");
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
  w->NodeClick(Node(w, "Root"));
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);  // the others still browse
}

TEST_F(Browser, TheListGoesToATextFileAndTheClipboardAlike) {
  frDataBase* w = Open();
  w->NodeClick(Node(w, "Root\\UTIL"));
  ui::ChooserRecorder choosers;
  // The answer has no extension; the file is expected as LIST.TXT, so the browser adds it.
  choosers.AnswerSaveFile((data_ / "LIST").string());
  w->findChild<QAction*>("hh5436")->trigger();
  ASSERT_EQ(choosers.save_requests().size(), 1u);
  EXPECT_EQ(choosers.save_requests()[0].filter, "テキスト(*.TXT)|*.TXT|ALL FILE(*.*)|*.*|");
  // The title column starts after 25 bytes: the name takes 14 in code page 932 (five characters of
  // two bytes and ".TXT") and 11 spaces follow. Padding by the 9 characters of the name would put
  // the title elsewhere.
  const std::string sep(58, '=');
  // ディスク名　：, ディレクトリ：, ソフト一覧.TXT and its title, in code page 932.
  const std::string expected = sep + "\r\n" + "\x83\x66\x83\x42\x83\x58\x83\x4e\x96\xbc\x81\x40\x81\x46" + kDiskName +
                               "\r\n" + "\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x81\x46\\UTIL\r\n" + sep +
                               "\r\n" + "\x83\x5c\x83\x74\x83\x67\x88\xea\x97\x97.TXT" + std::string(11, ' ') +
                               "\x83\x5c\x83\x74\x83\x67\x82\xcc\x88\xea\x97\x97\r\n";
  EXPECT_EQ(ReadBytes(data_ / "LIST.TXT"), expected);

  w->findChild<QAction*>("hh852")->trigger();
  // The clipboard carries the list twice, as the same bytes the file gets and as Unicode text for
  // programs that ask for that.
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->data("text/plain;charset=Shift_JIS").toStdString(), expected);
  EXPECT_TRUE(clip->text().startsWith(QString::fromStdString(sep) + "\r\nディスク名　：DOSツール\r\n"));
  EXPECT_TRUE(clip->text().endsWith("ソフトの一覧\r\n"));

  choosers.AnswerSaveFile("");  // cancelled: nothing written
  // Removes the file saved earlier, which would otherwise hide whether the cancelled save wrote
  // one.
  sfs::remove(data_ / "LIST.TXT");
  w->findChild<QAction*>("hh5436")->trigger();
  EXPECT_FALSE(sfs::exists(data_ / "LIST.TXT"));
}

TEST_F(Browser, FontsChosenForTheListAndTheTreeComeBackNextTime) {
  frDataBase* w = Open();
  ui::ChooserRecorder choosers;
  QFont big = w->ListView1->font();
  big.setBold(true);
  big.setItalic(true);
  big.setPointSizeF(14);
  choosers.AnswerFont(ui::FontChoice{big, QColor(255, 0, 0)});
  w->findChild<QAction*>("mmList")->trigger();
  ASSERT_EQ(choosers.font_requests().size(), 1u);
  EXPECT_TRUE(choosers.font_requests()[0].color.has_value());  // the list offers its colour
  EXPECT_EQ(ReadSetting("frDataBase", "FontBoldL", ""), "True");
  // Red is kept in the lowest byte, so QColor(255, 0, 0) is stored as 255. The keys ending in L
  // belong to the list and those ending in T to the tree.
  EXPECT_EQ(ReadSetting("frDataBase", "ForeColorL", ""), "255");
  // Cancelled for the tree: its font as it was is stored.
  w->findChild<QAction*>("mmTree")->trigger();
  EXPECT_FALSE(choosers.font_requests()[1].color.has_value());
  EXPECT_EQ(ReadSetting("frDataBase", "FontItalicT", ""), "False");

  // A new window gets its fonts from the stored settings alone, which shows that they were written
  // and are read back.
  frDataBase* again = Open();
  EXPECT_TRUE(again->ListView1->font().bold());
  EXPECT_TRUE(again->ListView1->font().italic());
  EXPECT_DOUBLE_EQ(again->ListView1->font().pointSizeF(), 14);
  EXPECT_EQ(again->ListView1->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST_F(Browser, ThePopupAddsAndDeletesRecordsAndTheDiskStaysWhole) {
  frDataBase* w = Open();
  // "." is the data directory, since SetUp changed to it. findings[0] is evaluated only when the
  // expectation fails, so an empty list is never indexed.
  auto check = [] {
    std::vector<std::string> findings;
    EXPECT_TRUE(catalog::CheckCatalog(catalog::CatalogStore("."), {}, findings));
    EXPECT_TRUE(findings.empty()) << findings[0];
  };
  // "追加" in DOS, a directory without files.
  w->NodeClick(Node(w, "Root\\DOS"));
  // Set up before the trigger, because the modal dialog opens inside it and the call returns only
  // after the dialog is answered.
  AnswerModal<frmWhat>([](frmWhat* d) {
    EXPECT_EQ(d->Label1->text(), "挿入するファイル名を入力してください。");
    d->Text1->setText("NEW.TXT");
    d->Command1->click();
  });
  frmMenus::Instance()->DataBase110->findChild<QAction*>("sssTuika")->trigger();
  EXPECT_EQ(Column(w->ListView1, 0), QStringList{"NEW.TXT"});
  EXPECT_EQ(Shared().FileCount, 5);
  // The new record becomes number 3, at the end of DOS's empty range. The ends from DOS onward
  // each go up by one, from 2, 2, 3, 4 to 2, 3, 4, 5, and the root's stays.
  EXPECT_EQ(Shared().DirEnd, (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(Shared().ShownFirst, 3);
  EXPECT_EQ(Shared().ShownLast, 3);
  check();

  // "削除" of the root's 表示.LZH (56,789 bytes): free space again.
  w->NodeClick(Node(w, "Root"));
  // Selects the record to delete; the menu is then hidden and its action triggered directly.
  RightClickRow(w, 1);
  ASSERT_TRUE(vu::testing::WaitUntil([] { return frmMenus::Instance()->DataBase110->isVisible(); }));
  frmMenus::Instance()->DataBase110->hide();
  frmMenus::Instance()->DataBase110->findChild<QAction*>("sssSakujo")->trigger();
  EXPECT_EQ(Column(w->ListView1, 0), QStringList{"README.TXT"});
  EXPECT_EQ(Shared().FileCount, 4);
  catalog::DiskEntry e;
  // Read from the catalog on disk, not from Shared(), so the stored entry is checked too. The
  // count is back at 4 after one added and one deleted. Free space is 1,056,789: the deleted
  // file's bytes are returned, and NEW.TXT took none.
  ASSERT_TRUE(catalog::CatalogStore(".").FindDiskEntry(kDiskNameUtf8, e));
  EXPECT_EQ(e.FileCount, 4);
  EXPECT_EQ(e.FreeBytes, 1000000 + 56789);
  check();
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Browser, LeavingSavesThePlacementAndShowsTheCatalog) {
  // Clear of the screen's edge, where the platform would shift it.
  WriteSetting("frDataBase", "Left", "300");
  frDataBase* w = Open();
  // The window must have settled at its stored place first, or that placement could still arrive
  // and undo the geometry set next.
  ASSERT_TRUE(vu::testing::WaitForPlacement(w));
  w->setGeometry(ui::TwipsRect(600, 1500, 8000, 4000));
  QApplication::processEvents();
  QAction* back = w->findChild<QAction*>("ReturnToTitle");
  ASSERT_NE(back, nullptr);
  back->trigger();
  // The placement is read only after the catalog window is up, when leaving has run its course.
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return CurrentMain() != nullptr; }));
  EXPECT_EQ(ReadSetting("frDataBase", "State", ""), "0");
  EXPECT_NEAR(std::stod(ReadSetting("frDataBase", "Width", "0")), 8000, 15);
  EXPECT_NEAR(std::stod(ReadSetting("frDataBase", "Left", "0")), 600, 15);
}

}  // namespace
}  // namespace vu::catalog_ui_test
