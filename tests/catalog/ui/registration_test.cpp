// Registration through the windows: fmNewDisk's checks, frmNowLoading's
// walk over a folder bound to drive D:, cancelling, a drive that is not
// there, and the catalog window coming back with the new disk.
#include "catalog/ui/fmNewDisk.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>
#include <vector>

#include "catalog/ui/frmNowLoading.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/drive_list_box.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

// Registers a small folder tree, bound to drive D in the settings, as a new disk. The Registration
// tests go through the menu and fmNewDisk, while the ScanWindow tests put the dialog's results
// into the shared state themselves and show frmNowLoading directly. The scan advances by timer
// ticks, so its results are checked only after the event loop has run until the scan window hides
// or the catalog window is back. Cancelling is the exception and takes effect within the click.
fmNewDisk* OpenDialog() {
  Main* m = ShowMain();
  QAction* a = m->findChild<QAction*>("NewDisk");
  a->trigger();
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<fmNewDisk*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

class Registration : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    disk_ = tmp_.path() / "disk";
    // One subfolder and two files, one of them inside it. The counts and file sizes expected below
    // follow from this tree.
    sfs::create_directories(disk_ / "DOS");
    std::ofstream(disk_ / "README.TXT") << "hello";
    std::ofstream(disk_ / "DOS" / "LHA.EXE") << "x";
    WriteSetting("Drives", "D", disk_.string());
    drives::DriveTable::Reload();
  }
  void Fill(fmNewDisk* d, const char* genre, const char* title) {
    d->Combo1->setEditText(QString::fromUtf8(genre));
    d->Text2->setText(QString::fromUtf8(title));
    d->Drive1->setDrive('D');
  }
  sfs::path disk_;
};

TEST_F(Registration, ADiskIsScannedAndTheCatalogWindowShowsIt) {
  fmNewDisk* d = OpenDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(CurrentMain(), nullptr);  // the catalog window closed for the dialog
  EXPECT_EQ(d->windowTitle(), "新規ディスク登録");
  // Opens in ジャンル名; Tab goes down the form, then to the buttons.
  std::vector<QWidget*> order;
  for (int i = 0; i < 5; ++i) {
    // Recorded before each Tab, so the first entry is the widget that has the focus when the
    // dialog opens.
    order.push_back(d->focusWidget());
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, (std::vector<QWidget*>{d->Combo1, d->Text2, d->Drive1, d->Command1, d->Command2}));
  // The full-width title is registered as the half-width "TOOLS1", the name looked up from here
  // on.
  Fill(d, "FD", "ＴＯＯＬＳ１");
  QTest::keyClick(d->Text2, Qt::Key_Return);  // Enter is "実行"
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return CurrentMain() != nullptr; }));
  Main* m = CurrentMain();
  EXPECT_GE(m->RowOf("TOOLS1"), 0);
  QTreeWidgetItem* row = m->ListView1->topLevelItem(m->RowOf("TOOLS1"));
  EXPECT_EQ(row->text(3), "2");
  EXPECT_EQ(row->text(4).size(), 10);
  EXPECT_EQ(Shared().NewDiskName, "TOOLS1");
  // Only the letter and the colon are compared, as more may follow them, for example "d: [disk]".
  EXPECT_EQ(Shared().NewDiskDrive.substr(0, 2), "d:");
  // Two records for a tree with one subfolder: the root has a record too, giving 312 bytes. The
  // two files give 660 bytes in file.dat.
  EXPECT_EQ(sfs::file_size(data_ / "TOOLS1" / "dir.dat"), 2 * 156u);
  EXPECT_EQ(sfs::file_size(data_ / "TOOLS1" / "file.dat"), 2 * 330u);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(Registration, RefusalsKeepTheDialogOpenAndCreateNothing) {
  // The folder has no entry in the index; its presence in the data directory is enough for the
  // name to count as taken.
  sfs::create_directories(data_ / "TAKEN");
  struct Case {
    const char* genre;
    const char* title;
    const char* text;
  } cases[] = {
      {"", "X", "ジャンル名もしくはディスクタイトルが入力されてません"},
      {"<<すべて>>", "X", "ジャンル名に　<<すべて>>　は入れてはいけません"},
      {"FD", "A/B", "タイトルに\r   * ? \\ / , < > : ; | \"\rは入れてはいけません"},
      {"FD", "TAKEN", "同じタイトル名は使えません"},
  };
  fmNewDisk* d = OpenDialog();
  ASSERT_NE(d, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The same dialog serves all cases, so the recorder is emptied to leave one box per case.
    boxes_.Clear();
    Fill(d, c.genre, c.title);
    d->Command1->click();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, c.text);
    EXPECT_TRUE(d->isVisible());
  }
  EXPECT_EQ(Index(), "");
  // Used as a path, the title "A/B" would have created a folder "A".
  EXPECT_FALSE(sfs::exists(data_ / "A"));
  d->Command2->click();  // "キャンセル" brings the catalog window back
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return CurrentMain() != nullptr; }));
}

TEST_F(Registration, TheGenresOfTheIndexAreOfferedInIndexOrder) {
  // "FD" stands before "CD" here, so a list sorted by name would fail the test.
  WriteBytes(data_ / "filebase.dat", IndexEntryBytes("A", 0, 0, 0, 0, "FD", "1997/05/12") +
                                         IndexEntryBytes("B", 0, 0, 0, 0, "CD", "1997/05/12"));
  fmNewDisk* d = OpenDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Combo1->count(), 2);
  EXPECT_EQ(d->Combo1->itemText(0), "FD");
  EXPECT_EQ(d->Combo1->itemText(1), "CD");
}

// Shows the scan window without the dialog. Prepare must run before the window is shown, because
// it supplies the name, genre and drive that the dialog would have set.
class ScanWindow : public Registration {
 protected:
  void Prepare(const std::string& name, const std::string& drive) {
    Shared().NewDiskName = name;
    Shared().NewDiskGenre = "FD";
    Shared().NewDiskDrive = drive;
    ASSERT_EQ(chdir(data_.c_str()), 0);
  }
  // Nothing but the index (and the writers' lock) in the data directory.
  void ExpectNothingLeft() {
    for (const auto& e : sfs::directory_iterator(data_)) {
      const std::string n = e.path().filename().string();
      // These names are allowed but not required. Whatever else is found, such as the folder of a
      // half-registered disk, fails the test and is named.
      EXPECT_TRUE(n == "filebase.dat" || n == "catalog;lock" || n == "kankyo.dat" || n == "kankyo5.dat") << n;
    }
    EXPECT_EQ(Index(), "");
  }
};

TEST_F(ScanWindow, CancelRemovesTheFolderAndAddsNothing) {
  Prepare("STOP", "d: [disk]");
  frmNowLoading w;
  w.show();  // starts the walk; the first tick has not come yet
  EXPECT_EQ(w.Label1->text(), "読み込み中です (0)");
  EXPECT_TRUE(w.Timer1->isActive());
  // Clicked before the event loop has run, so the count is still 0. The state is checked straight
  // away, without a wait.
  w.Command1->click();
  EXPECT_FALSE(w.Timer1->isActive());
  EXPECT_EQ(w.scan()->state(), catalog::DiskScan::State::Cancelled);
  ExpectNothingLeft();
}

TEST_F(ScanWindow, ADriveThatIsNotThereIsReported) {
  // The fixture binds only drive D, so there is nothing behind "q:".
  Prepare("NODISK", "q:");
  frmNowLoading w;
  w.show();
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return !w.isVisible(); }));
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "ディスクがセットされてません");
  EXPECT_EQ(boxes_.shown()[0].title, "エラー");
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Exclamation);
  ExpectNothingLeft();
}

TEST_F(ScanWindow, TicksShowTheDirectoriesFound) {
  // 30 new folders and "DOS" make the 31 shown in the label and written to the index; the root is
  // not counted. The number of files stays 2.
  for (int i = 0; i < 30; ++i) sfs::create_directories(disk_ / ("D" + std::to_string(i)));
  Prepare("TICKS", "d:");
  frmNowLoading w;
  w.show();
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return !w.isVisible(); }));
  // The window is a local that is hidden but not destroyed, so its last text can still be read.
  EXPECT_EQ(w.Label1->text(), "読み込み中です (31)");
  EXPECT_EQ(w.scan()->state(), catalog::DiskScan::State::Done);
  EXPECT_NE(Index().find("TICKS\r\n 31 \r\n 2 \r\n"), std::string::npos);
}

TEST_F(ScanWindow, AScanWithLinksSaysSoInABox) {
  // This link has no target, and the next one leads to the folder that contains the disk.
  // Following that one would come back to the disk again and again. Both are counted in the
  // message.
  ASSERT_EQ(::symlink("nowhere", (disk_ / "link").c_str()), 0);
  ASSERT_EQ(::symlink("..", (disk_ / "up").c_str()), 0);
  Prepare("LINKS", "d:");
  frmNowLoading w;
  w.show();
  ASSERT_TRUE(vu::testing::WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(w.scan()->state(), catalog::DiskScan::State::Done);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "登録しました。\rシンボリックリンク 2 個はたどらずに、リンクそのものをファイルとして登録しました");
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Information);
}

}  // namespace
}  // namespace vu::catalog_ui_test
