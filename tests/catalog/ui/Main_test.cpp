// The catalog window over the sample catalog: genres, rows, sorting, the
// selection mode, the layout rules, the pop-up menu and the way back.
#include "catalog/ui/Main.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include <chrono>

#include "browse/ui/mask_editor.h"
#include "catalog/journal.h"
#include "catalog/ui/frmMenus.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/twips.h"
#include "tests/catalog/not_a_file.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/qt_wait.h"
#include "tests/state/placement_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

QStringList Items(QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

QStringList Items(QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// Reads the rows from top to bottom as shown, so the result also tells the sort order.
QStringList Column(QTreeWidget* t, int col) {
  QStringList out;
  for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(col);
  return out;
}

// Finds the action by its object name. A failed ASSERT leaves only this helper; the calling test
// goes on.
void Trigger(QWidget* w, const char* name) {
  QAction* a = w->findChild<QAction*>(name);
  ASSERT_NE(a, nullptr) << name;
  a->trigger();
}

class MainWindow : public CatalogWindowTest {
 protected:
  // Three disks: FD1 (FD), CD1 (CD), 1ST (1ST, a genre that sorts before "<<すべて>>").
  void WriteCatalog() {
    // The fields are name, folder count, file count, capacity, free space, genre and date. The
    // entries are not in name order, so a sorted list can be told from one in index order.
    WriteBytes(data_ / "filebase.dat",
               IndexEntryBytes("FD1", 2, 12, 1457664, 730112, "FD", "1997/05/12") +
                   IndexEntryBytes("CD1", 40, 900, 681574400, 0, "CD", "1998/01/01") +
                   IndexEntryBytes("1ST", 0, 3, 1048575, 512, "1ST", "1996/12/31"));
    // The folders stay empty: what the window lists comes from the index entries.
    for (const char* d : {"FD1", "CD1", "1ST"}) sfs::create_directories(data_ / d);
  }
  // Pending events are handled before returning, so tests see the window after its first show and
  // layout.
  Main* Open() {
    Main* m = ShowMain();
    QApplication::processEvents();
    return m;
  }
};

TEST_F(MainWindow, AnEmptyCatalogIsCreatedAndListsNothing) {
  // The data folder holds no catalog files yet; opening the window is what creates the three
  // checked below.
  Main* m = Open();
  EXPECT_TRUE(sfs::exists(data_ / "filebase.dat"));
  EXPECT_TRUE(sfs::exists(data_ / "kankyo.dat"));
  EXPECT_TRUE(sfs::exists(data_ / "kankyo5.dat"));
  EXPECT_EQ(Items(m->Combo1), QStringList{"<<すべて>>"});
  EXPECT_EQ(m->ListView1->topLevelItemCount(), 0);
  EXPECT_EQ(m->List1->count(), 0);
  EXPECT_EQ(m->List2->count(), 0);
  EXPECT_EQ(m->windowTitle(), "ズモラ");
  QStringList headers;
  for (int i = 0; i < 5; ++i) headers << m->ListView1->headerItem()->text(i);
  EXPECT_EQ(headers, (QStringList{"タイトル", "全容量", "空き容量", "ファイル数", "日付"}));
}

TEST_F(MainWindow, AChangeCutShortIsFinishedOnOpeningAndSaidOnce) {
  WriteCatalog();
  catalog::Journal j;
  // The journal says FD1 is to become FD2. The folder already has its new name but the index still
  // says FD1, so the recovery has only the index left to change.
  j.op = catalog::Journal::Op::Rename;
  j.disk = "FD1";
  j.new_name = "FD2";
  WriteBytes(data_ / catalog::kJournalFile, catalog::EncodeJournal(j));
  sfs::rename(data_ / "FD1", data_ / "FD2");  // killed between the folder and the index
  // The disk name is the part after the last semicolon, which is how the message can speak of
  // LOST.
  WriteBytes(data_ / ";new;1-0;LOST" / "file.dat", "x");  // a scan killed in this window
  Main* m = Open();
  // Both repairs are reported in one box, one line each, not in a box apiece.
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text,
            "途中で止まった「FD1」から「FD2」へのディスク名変更を最後まで行いました。\r"
            "中断された「LOST」の登録の途中のデータを削除しました。");
  EXPECT_EQ(boxes_.shown()[0].title, "注意");
  EXPECT_GE(m->RowOf("FD2"), 0);
  EXPECT_FALSE(sfs::exists(data_ / catalog::kJournalFile));
  EXPECT_FALSE(sfs::exists(data_ / ";new;1-0;LOST"));
}

TEST_F(MainWindow, ARefusedJournalIsNamedWithTheRepairCommand) {
  WriteCatalog();
  WriteBytes(data_ / catalog::kJournalFile, "catalog-journal 1\nop rename\nsum 00000000\n");
  Main* m = Open();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find(catalog::kJournalFile), std::string::npos);
  EXPECT_NE(boxes_.shown()[0].text.find("zumora repair"), std::string::npos);
  EXPECT_GE(m->RowOf("FD1"), 0);  // reading goes on
  // A journal that was refused is left in place for the repair command, not deleted or carried
  // out.
  EXPECT_TRUE(sfs::exists(data_ / catalog::kJournalFile));
}

TEST_F(MainWindow, RowsShowSizesFileCountAndDate) {
  WriteCatalog();
  Main* m = Open();
  int row = m->RowOf("FD1");
  ASSERT_GE(row, 0);
  QTreeWidgetItem* it = m->ListView1->topLevelItem(row);
  // 1457664 / 1048576 is 1.39013..., and the text keeps five characters of it, the point included:
  // "1.390". The free space, 730112 / 1024, is exactly 713 and needs no point.
  EXPECT_EQ(it->text(1), "1.390MB");
  EXPECT_EQ(it->text(2), "713KB");
  EXPECT_EQ(it->text(3), "12");
  EXPECT_EQ(it->text(4), "1997/05/12");
  // One byte short of a megabyte is still shown in KB. 1048575 / 1024 is 1023.999..., cut and not
  // rounded after five characters, which leaves the bare point.
  EXPECT_EQ(m->ListView1->topLevelItem(m->RowOf("1ST"))->text(1), "1023.KB");
}

TEST_F(MainWindow, AllGenresFirstThenTheGenreLastChosen) {
  WriteCatalog();
  Main* m = Open();
  // The entry for all genres is sorted among the others by its text, and "1" comes before "<". Its
  // position is therefore not fixed, and the window has to select it by text, not as item 0.
  EXPECT_EQ(Items(m->Combo1), (QStringList{"1ST", "<<すべて>>", "CD", "FD"}));
  EXPECT_EQ(m->Combo1->currentText(), "<<すべて>>");
  // Until a column is clicked the rows stand in index order, not sorted.
  EXPECT_EQ(Column(m->ListView1, 0), (QStringList{"FD1", "CD1", "1ST"}));

  m->Combo1->setCurrentIndex(2);
  // Qt sends activated only for a choice made by the user, so setting the index in code has to be
  // followed by the signal.
  emit m->Combo1->activated(2);
  EXPECT_EQ(Column(m->ListView1, 0), QStringList{"CD1"});
  // The choice lists hold every disk, sorted, whatever the genre.
  EXPECT_EQ(Items(m->List2), (QStringList{"1ST", "CD1", "FD1"}));
  EXPECT_EQ(Items(m->List1), (QStringList{"1ST", "CD1", "FD1"}));
  // The chosen genre has to outlast the window: the next one opens on CD with the list already
  // filtered.
  m->close();
  QApplication::processEvents();
  Main* again = Open();
  EXPECT_EQ(again->Combo1->currentText(), "CD");
  EXPECT_EQ(Column(again->ListView1, 0), QStringList{"CD1"});
}

// The direction belongs to the window and not to a column: each click sorts and then flips it.
// Clicks one to three on the date go up, down and up, so the fourth goes down although it is the
// first on its column.
TEST_F(MainWindow, ColumnClicksShareOneToggle) {
  WriteCatalog();
  Main* m = Open();
  QHeaderView* h = m->ListView1->header();
  emit h->sectionClicked(4);  // 日付 ascending
  EXPECT_EQ(Column(m->ListView1, 4), (QStringList{"1996/12/31", "1997/05/12", "1998/01/01"}));
  emit h->sectionClicked(4);  // descending
  EXPECT_EQ(Column(m->ListView1, 4), (QStringList{"1998/01/01", "1997/05/12", "1996/12/31"}));
  emit h->sectionClicked(4);  // ascending again; the next column then sorts descending
  emit h->sectionClicked(1);
  // By text: "650MB" > "1023.KB" > "1.390MB".
  EXPECT_EQ(Column(m->ListView1, 1), (QStringList{"650MB", "1023.KB", "1.390MB"}));
}

TEST_F(MainWindow, SelectionModeOffersEveryDiskAndNeedsAChoice) {
  WriteCatalog();
  Main* m = Open();
  // Narrows the rows to one genre first, to show that the choice list still offers all three
  // disks.
  m->Combo1->setCurrentIndex(m->Combo1->findText("FD"));
  emit m->Combo1->activated(m->Combo1->currentIndex());
  Trigger(m, "ffFromFileName");
  EXPECT_EQ(Shared().SearchMode, 2);
  EXPECT_EQ(m->Label1->text(), "検索対象を選択してください");
  EXPECT_FALSE(m->ListView1->isVisible());
  EXPECT_FALSE(m->Frame1->isVisible());
  EXPECT_TRUE(m->List2->isVisible());
  EXPECT_TRUE(m->Command1->isVisible());
  EXPECT_EQ(Items(m->List2).size(), 3);

  m->Command1->click();  // nothing selected: the mode stays
  EXPECT_EQ(Shared().SearchMode, 2);
  EXPECT_TRUE(m->isVisible());

  // Command2 gives up the choice: the mode returns to 0 and the normal list comes back.
  m->Command2->click();
  EXPECT_EQ(Shared().SearchMode, 0);
  EXPECT_TRUE(m->ListView1->isVisible());
  EXPECT_FALSE(m->List2->isVisible());
  EXPECT_EQ(m->Label1->text(), "");

  // Saving chooses from List1, while the searches use List2; just one of the two may be visible.
  Trigger(m, "ff12WriteData");
  EXPECT_EQ(m->Label1->text(), "セーブするディスク名を選択してください");
  EXPECT_TRUE(m->List1->isVisible());
  EXPECT_FALSE(m->List2->isVisible());
}

TEST_F(MainWindow, ConfirmingFillsTheSelectedDisksInListOrder) {
  WriteCatalog();
  // The window goes away once the choice is confirmed, so it is held by a QPointer, which turns
  // null then.
  QPointer<Main> m = Open();
  Trigger(m, "ffKensaku");
  // Selected from the bottom up, so the result shows the order of the list and not that of the
  // clicks.
  m->List2->item(2)->setSelected(true);  // FD1
  m->List2->item(1)->setSelected(true);  // CD1
  m->Command1->click();
  auto& s = Shared();
  EXPECT_EQ(s.SelectedDisks, (std::vector<std::string>{"CD1", "FD1"}));
  // The counts run parallel to the disk names: 900 belongs to CD1 and 12 to FD1.
  EXPECT_EQ(s.SelectedFileCounts, (std::vector<int>{900, 12}));
  EXPECT_EQ(s.SelectedDiskCount, 2);
  EXPECT_EQ(s.SearchMode, 0);  // the duplicate search starts in the normal mode
  // The window is deleted from the event loop, not inside the click, so the test has to wait for
  // it.
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return m.isNull(); }));
}

TEST_F(MainWindow, OpeningWhileAModeIsSetShowsTheChoiceListWithNothingSelected) {
  WriteCatalog();
  // The mode is set before the window exists, so its first layout must already follow it, with no
  // menu command to switch the lists.
  Shared().SearchMode = 3;
  Main* m = Open();
  EXPECT_TRUE(m->List2->isVisible());
  EXPECT_FALSE(m->ListView1->isVisible());
  EXPECT_EQ(m->Label1->text(), "");
  EXPECT_TRUE(m->List2->selectedItems().isEmpty());
}

TEST_F(MainWindow, DoubleClickOpensTheBrowserOnlyOutsideSelectionMode) {
  WriteCatalog();
  QPointer<Main> m = Open();
  QTreeWidget* list = m->ListView1;
  QRect r = list->visualItemRect(list->topLevelItem(m->RowOf("CD1")));
  // The mode is set behind the window's back, so the disk list stays visible and the double click
  // does reach it. The refusal must come from the handler checking the mode, not from a hidden
  // list.
  Shared().SearchMode = 2;
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(Shared().CurrentDisk, "");
  EXPECT_FALSE(m.isNull());
  Shared().SearchMode = 0;
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(Shared().CurrentDisk, "CD1");
  // The counts come from the index entry of CD1, as its folder is empty.
  EXPECT_EQ(Shared().DirCount, 40);
  EXPECT_EQ(Shared().FileCount, 900);
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return m.isNull(); }));
}

TEST_F(MainWindow, EnterOnADiskOpensTheBrowserOnlyOutsideSelectionMode) {
  WriteCatalog();
  QPointer<Main> m = Open();
  QTreeWidget* list = m->ListView1;
  list->setFocus();
  // Return acts on the current item, so CD1 is made current without a click.
  list->setCurrentItem(list->topLevelItem(m->RowOf("CD1")));
  Shared().SearchMode = 2;
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(Shared().CurrentDisk, "");
  EXPECT_FALSE(m.isNull());
  Shared().SearchMode = 0;
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(Shared().CurrentDisk, "CD1");
  EXPECT_EQ(Shared().FileCount, 900);
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return m.isNull(); }));
}

TEST_F(MainWindow, EveryColumnShowsItsWidestCellWhole) {
  WriteBytes(data_ / "filebase.dat",
             IndexEntryBytes("FD1", 2, 12, 1457664, 730112, "FD", "1997/05/12") +
                 IndexEntryBytes("BIG", 40, 900, 2000000000, 1269000000, "HD",
                                 "2001/12/31"));
  for (const char* d : {"FD1", "BIG"}) sfs::create_directories(data_ / d);
  // A face wider than the one the widths were designed for.
  const QFont before = QApplication::font();
  QFont wide = before;
  wide.setPointSizeF(14);
  QApplication::setFont(wide);
  Main* m = Open();
  // The application font is global, so it is put back as soon as the window is up, before a failed
  // assertion could leave the test and pass the wide face on to later ones.
  QApplication::setFont(before);
  QTreeWidget* list = m->ListView1;
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // The designed widths in twips are a lower limit: a column may grow for a wide cell but not
  // shrink below them.
  const int designed[] = {3000, 800, 800, 900, 1200};
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(list->columnWidth(c), ui::TwipsToPixels(designed[c]));
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      EXPECT_LE(list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)), list->columnWidth(c))
          << list->topLevelItem(r)->text(c).toStdString();
    }
  }
}

TEST_F(MainWindow, ASmallWindowHidesTheDiskList) {
  WriteCatalog();
  Main* m = Open();
  int menu = m->menuBar()->height();
  // The layout rule looks at the area below the menu bar, while resize covers the bar as well, so
  // its height is added.
  m->resize(m->width(), menu + ui::TwipsToPixels(600));
  QApplication::processEvents();
  EXPECT_FALSE(m->ListView1->isVisible());
  m->resize(m->width(), menu + ui::TwipsToPixels(3000));
  QApplication::processEvents();
  EXPECT_TRUE(m->ListView1->isVisible());
  EXPECT_TRUE(m->Frame1->isVisible());
}

TEST_F(MainWindow, SelectionModeLayoutFollowsTheInnerSize) {
  WriteCatalog();
  Main* m = Open();
  Trigger(m, "ffKensaku");
  // Inner sizes in twips: the list and buttons need more than 1150 x 700.
  struct { double w, h; bool shown; } cases[] = {
      {1125, 3000, false}, {3000, 690, false}, {3000, 3000, true}, {6000, 4500, true}};
  for (auto c : cases) {
    int menu = m->menuBar()->height();
    m->resize(ui::TwipsToPixels(c.w), menu + ui::TwipsToPixels(c.h));
    QApplication::processEvents();
    QWidget* inner = m->centralWidget();
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(m->List2->isVisible(), c.shown);
    EXPECT_EQ(m->Command1->isVisible(), c.shown);
    EXPECT_FALSE(m->ListView1->isVisible());
    // Hidden widgets keep whatever geometry they had, so positions are checked only when shown.
    if (!c.shown) continue;
    // The inner size is measured again because whole pixels may not give back the exact twips
    // asked for. An inner area of 3000 x 3000 gives a list of 1850 x 2700 at (0, 450) and buttons
    // at x 1900, y 2100 and 2600.
    double w = ui::PixelsToTwips(inner->width()), h = ui::PixelsToTwips(inner->height());
    EXPECT_EQ(m->List2->geometry(), ui::TwipsRect(0, 450, w - 1150, h - 300));
    EXPECT_EQ(m->Command1->pos(), QPoint(ui::TwipsToPixels(w - 1100), ui::TwipsToPixels(h - 900)));
    EXPECT_EQ(m->Command2->pos(), QPoint(ui::TwipsToPixels(w - 1100), ui::TwipsToPixels(h - 400)));
  }
}

TEST_F(MainWindow, RightClickShowsTheDiskMenu) {
  WriteCatalog();
  Main* m = Open();
  QTreeWidget* list = m->ListView1;
  QRect r = list->visualItemRect(list->topLevelItem(m->RowOf("FD1")));
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, r.center());
  EXPECT_EQ(Shared().PopupDisk, "FD1");
  QMenu* menu = frmMenus::Instance()->bbbForMain120;
  // The menu may open only after the click has returned, so the test waits for it.
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return menu->isVisible(); }));
  EXPECT_EQ(menu->title(), "メイン用");
  menu->hide();
  // The menu belongs to frmMenus, but showing it must not bring up that form.
  EXPECT_FALSE(frmMenus::Instance()->isVisible());
}

TEST_F(MainWindow, OptionsOpenTheDuplicateSearchOptions) {
  Main* m = Open();
  QString caption;
  // The answer has to be in place before the command, because a modal dialog holds up Trigger
  // until it is closed.
  AnswerModal<frmMask2>([&caption](frmMask2* d) {
    caption = d->windowTitle();
    d->close();
  });
  Trigger(m, "ffOption");
  EXPECT_EQ(caption, "同名検索：オプション");
  EXPECT_EQ(ReadBytes(data_ / "kankyo5.dat"), "1\r\n");  // opened once: the empty file gets its mode
}

TEST_F(MainWindow, DeleteAllAsksThenEmptiesTheCatalog) {
  WriteCatalog();
  Main* m = Open();
  // No comes first so that the same catalog serves both halves: the three rows must still be there
  // before Yes removes them.
  boxes_.Answer(ui::MsgAnswer::No);
  Trigger(m, "reset2");
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "全データが削除されます。\r削除してもいいですか？");
  EXPECT_EQ(boxes_.shown()[0].title, "ファイル名取得→全部削除");
  EXPECT_EQ(boxes_.shown()[0].buttons, ui::MsgButtons::YesNo);
  EXPECT_EQ(m->ListView1->topLevelItemCount(), 3);

  boxes_.Answer(ui::MsgAnswer::Yes);
  Trigger(m, "reset2");
  EXPECT_EQ(Index(), "");
  // The disk's folder has to go along with its index entry.
  EXPECT_FALSE(sfs::exists(data_ / "FD1"));
  EXPECT_EQ(Items(m->Combo1), QStringList{"<<すべて>>"});
  EXPECT_EQ(m->ListView1->topLevelItemCount(), 0);
  EXPECT_EQ(m->List2->count(), 0);
}

TEST_F(MainWindow, ReturnAndTheCloseBoxSaveThePlacementAndGoBack) {
  // Clear of the screen's edge, where the platform would shift it.
  WriteSetting("Main", "Left", "600");
  for (const char* how : {"EndSearch", "close"}) {
    SCOPED_TRACE(how);
    int returned = 0;
    // The callback is the way back to the caller; it is counted so that a second call would not
    // pass unseen.
    ShowCatalogWindow([&returned] { ++returned; });
    QPointer<Main> m = CurrentMain();
    // The move below must come after the window has settled at its stored place, or that late
    // placement could override it.
    ASSERT_TRUE(vu::testing::WaitForPlacement(m));
    m->setGeometry(ui::TwipsRect(1500, 1200, 9000, 5000));
    if (std::string(how) == "close") {
      m->close();
    } else {
      Trigger(m, "EndSearch");
    }
    ASSERT_TRUE(vu::testing::WaitUntil([&] { return returned == 1; }));
    EXPECT_TRUE(m.isNull());
    EXPECT_EQ(ReadSetting("Main", "State", ""), "0");
    // Placements are stored as text in twips, the unit of the rectangle set above, and not in
    // pixels.
    EXPECT_EQ(ReadSetting("Main", "Left", ""), "1500");
    EXPECT_EQ(ReadSetting("Main", "Width", ""), "9000");
  }
  // The next opening takes the stored placement.
  Main* m = Open();
  EXPECT_EQ(m->geometry(), ui::TwipsRect(1500, 1200, 9000, 5000));
}

// The window's start with what is not a file in the place of one of the
// catalog's files: it opens at once, names a file it cannot go on without,
// and changes nothing but a killed writer's temporary name.
TEST_F(MainWindow, OpensAtOnceAndNamesAFileThatIsNotAFile) {
  const struct {
    const char* name;
    // Marks the names a killed writer leaves behind, which the recovery may delete; the others
    // must stay as they are.
    bool temporary;
  } names[] = {{"filebase.dat", false}, {"kankyo.dat", false},    {"kankyo5.dat", false},
               {"catalog;lock", false}, {"catalog;journal", false}, {"catalog;journal;tmp", true},
               {"56789123.tmp", true},  {"12345678.tmp", true}};
  // The target handed over for a dangling link. It must still not exist at the end: opening the
  // link for writing would create it.
  const sfs::path nowhere = tmp_.path() / "nowhere";
  for (const auto& n : names) {
    for (NotAFile kind : kNotAFiles) {
      SCOPED_TRACE(std::string(n.name) + " as " + NotAFileName(kind));
      // Rebuilt for each pair of name and kind, so nothing cleared or replaced in one round
      // reaches the next.
      sfs::remove_all(data_);
      WriteSampleDisk(data_);
      WriteBytes(data_ / "kankyo.dat", "1\r\n");
      WriteBytes(data_ / "kankyo5.dat", "1\r\n");
      PutNotAFile(data_ / n.name, kind, nowhere);
      auto before = SafeSnapshot(data_);
      boxes_.Clear();

      const auto start = std::chrono::steady_clock::now();
      Main* m = Open();
      // Guards against an opening that waits on one of these names instead of failing.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      EXPECT_TRUE(m->isVisible());
      const std::string name = n.name;
      // filebase.dat must be named whatever stands in its place. The two kankyo files, matched by
      // their prefix, are excused when they are a dangling link, and a temporary name matters only
      // as a folder. For the lock and the journal a box is allowed but not required.
      const bool must_tell = name == "filebase.dat" ||
                             (name.rfind("kankyo", 0) == 0 && kind != NotAFile::DanglingLink) ||
                             (n.temporary && kind == NotAFile::Folder);
      if (must_tell) {
        ASSERT_EQ(boxes_.shown().size(), 1u);
      }
      for (const auto& box : boxes_.shown()) {
        EXPECT_NE(box.text.find(name), std::string::npos) << box.text;
        EXPECT_EQ(box.icon, ui::MsgIcon::Exclamation);
      }
      auto after = SafeSnapshot(data_);
      // The recovery removes a leftover temporary name unless it is a folder, so it is taken out
      // of the expected state too.
      if (n.temporary && kind != NotAFile::Folder) before.erase(name);  // cleared by the recovery
      EXPECT_EQ(after, before);
      EXPECT_FALSE(sfs::exists(sfs::symlink_status(nowhere)));
      // The window is deleted at once, since the next round removes the data folder beneath it.
      delete m;
    }
  }
}

}  // namespace
}  // namespace vu::catalog_ui_test
