// frmDataSave and frmDataIns as a user meets them: from the catalog
// window's menu, the highlighted directory as the choice, the messages of
// a refusal, a drive that is not there, and the catalog window after the
// import dialog closes.
#include "catalog/ui/frmDataIns.h"
#include "catalog/ui/frmDataSave.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include "platform/settings/settings_store.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

// Works the export and import dialogs from the catalog window's menu and checks the files, the
// message boxes and which windows remain. Export is modal: ExportFrom queues the answer first, and
// it runs while the click on the catalog window's button is still in progress. Import replaces the
// catalog window with a dialog of its own, so those tests wait until one is gone and the other is
// there, and look both up again instead of keeping pointers. Drive Q is bound to a folder that is
// not created, which makes it a drive without a disk.
void Trigger(Main* m, const char* action) { m->findChild<QAction*>(action)->trigger(); }

// Counts only a visible dialog, so one that is closed but not yet deleted is already gone for the
// waits. Returns null when there is none.
frmDataIns* ImportDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<frmDataIns*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// Highlights the row of `name` in the open directory of Dir1, without opening it.
void Highlight(ui::DirListBox* dir, const char* name) {
  // Matching the end lets a row carry something in front of the name; when several rows match, the
  // last one is taken.
  auto rows = dir->findItems(QString::fromUtf8(name), Qt::MatchEndsWith);
  ASSERT_FALSE(rows.isEmpty()) << name;
  dir->setCurrentItem(rows.back());
}

class ExchangeDialogs : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    out_ = tmp_.path() / "out";
    sfs::create_directories(out_);
    // The binding has to be in the settings before the drive table is reloaded, or the table would
    // not know it.
    WriteSetting("Drives", "Q", (tmp_.path() / "no-such-disk").string());
    drives::DriveTable::Reload();
  }
  sfs::path out_;
};

// Chooses the sample disk in the catalog window's selection mode and
// answers the export dialog with `answer`.
void ExportFrom(Main* m, const std::function<void(frmDataSave*)>& answer) {
  Trigger(m, "ff12WriteData");
  auto rows = m->List1->findItems(QString::fromUtf8(kDiskNameUtf8), Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  rows.front()->setSelected(true);
  // Shows that the answer ran at all. If the click came back without a dialog being answered, the
  // expectations inside `answer` would be skipped without a word.
  bool answered = false;
  AnswerNextModal<frmDataSave>([&](frmDataSave* d) {
    answer(d);
    answered = true;
  });
  m->Command1->click();
  EXPECT_TRUE(answered);
}

TEST_F(ExchangeDialogs, ExportWritesTheFolderOnceAndTheSecondTimeSaysWhy) {
  WriteSampleDisk(data_);
  Main* m = ShowMain();
  ExportFrom(m, [&](frmDataSave* d) {
    d->Dir1->setPath(out_.string());
    d->Command1->click();
    EXPECT_EQ(d->windowTitle(), "データ書き込み");
    EXPECT_EQ(d->Label1->text(), "データを格納するディレクトリを指定してください");
    EXPECT_EQ(d->Command1->text(), "ＯＫ");
    EXPECT_EQ(d->Command2->text(), "キャンセル");
    EXPECT_FALSE(d->isVisible());  // closed by ＯＫ
  });
  EXPECT_EQ(ReadBytes(out_ / kDiskNameUtf8 / "base.dat"), SampleEntryBytes());
  EXPECT_EQ(ReadBytes(out_ / kDiskNameUtf8 / "file.dat"), SampleFileBytes());
  EXPECT_EQ(ReadBytes(out_ / kDiskNameUtf8 / "dir.dat"), SampleDirBytes());
  EXPECT_FALSE(m->List1->isVisible());
  // After a finished export the catalog window has left its selection mode: the list is hidden and
  // the mode is back to 0.
  EXPECT_EQ(Shared().SearchMode, 0);
  EXPECT_TRUE(boxes_.shown().empty());

  // Same disk and same target as before. The folder written by the first export now exists, and
  // that is what causes the refusal.
  ExportFrom(m, [&](frmDataSave* d) {
    d->Dir1->setPath(out_.string());
    d->Command1->click();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "同じディスク名があるディレクトリにはセーブできません");
    EXPECT_EQ(boxes_.shown()[0].title, "注意");
    EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(d->isVisible());  // open for another choice
    // The refused dialog stays open, so it has to be closed here for the click in ExportFrom to
    // return.
    d->Command2->click();
  });
  EXPECT_FALSE(m->List1->isVisible());
}

// The export dialog's start clears, in the folder it shows, the temporary
// folder of an export that was killed.
TEST_F(ExchangeDialogs, TheExportDialogsStartRemovesAKilledExportsFolder) {
  WriteSampleDisk(data_);
  // Gets the process number of a process that has ended: the child exits at once and waitpid
  // collects it. With number 4321 the folder below is called ".vu-export-4321-0".
  pid_t gone = fork();
  // _exit skips the exit handlers and the unflushed output that the child copied from the test
  // process.
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const sfs::path left = data_ / (".vu-export-" + std::to_string(gone) + "-0");
  WriteBytes(left / "base.dat", SampleEntryBytes());
  Main* m = ShowMain();
  ExportFrom(m, [&](frmDataSave* d) {
    // Confirms that the dialog starts in the folder holding the leftover. The leftover is already
    // gone when the answer runs, before any button is pressed.
    EXPECT_EQ(d->Dir1->path(), data_.string());
    EXPECT_FALSE(sfs::exists(left));
    d->Command2->click();
  });
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ExchangeDialogs, ImportTakesTheHighlightedFolderAndTheCatalogWindowComesBackWithIt) {
  WriteBytes(data_ / "filebase.dat", "");
  WriteExportedSample(out_ / kDiskNameUtf8);
  WriteBytes(out_ / "empty" / ".keep", "");
  // The order matters: the first case imports the disk whose name the second then finds taken. The
  // third folder exists but holds no catalog files.
  struct Case {
    const char* folder;
    const char* box;  // "" for none
  } cases[] = {
      {kDiskNameUtf8, ""},
      {kDiskNameUtf8, "同じタイトル名は使えません"},
      {"empty", "ファイルが見つかりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    boxes_.Clear();
    Trigger(ShowMain(), "f12ReadData");
    ASSERT_TRUE(vu::testing::WaitUntil([] { return ImportDialog() != nullptr && CurrentMain() == nullptr; }));
    frmDataIns* d = ImportDialog();
    EXPECT_EQ(d->windowTitle(), "データ取得");
    EXPECT_EQ(d->Label1->text(), "データが入っているディレクトリを指定してください");
    EXPECT_FALSE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
    d->Dir1->setPath(out_.string());
    Highlight(d->Dir1, c.folder);
    d->Command1->click();
    ASSERT_TRUE(vu::testing::WaitUntil([] { return CurrentMain() != nullptr && ImportDialog() == nullptr; }));
    if (*c.box) {
      ASSERT_EQ(boxes_.shown().size(), 1u);
      // Only the text before the first '\r' is compared. Without a '\r', find gives npos and
      // substr returns the whole text.
      EXPECT_EQ(boxes_.shown()[0].text.substr(0, boxes_.shown()[0].text.find('\r')), c.box);
    } else {
      EXPECT_TRUE(boxes_.shown().empty());
    }
    // Holds for all three cases: the index started empty, the first import adds one entry, and the
    // two refusals leave it as it is.
    EXPECT_EQ(Index(), SampleEntryBytes());
    EXPECT_GE(CurrentMain()->RowOf(kDiskNameUtf8), 0);
  }
}

TEST_F(ExchangeDialogs, EveryWayOutOfTheImportDialogShowsTheCatalogWindow) {
  WriteBytes(data_ / "filebase.dat", "");
  // Escape is sent to the directory list, not to the dialog, so it has to work from a child that
  // has the focus.
  const std::function<void(frmDataIns*)> ways[] = {
      [](frmDataIns* d) { d->Command2->click(); },
      [](frmDataIns* d) { d->close(); },
      [](frmDataIns* d) { QTest::keyClick(d->Dir1, Qt::Key_Escape); },
  };
  for (const auto& leave : ways) {
    Trigger(ShowMain(), "f12ReadData");
    ASSERT_TRUE(vu::testing::WaitUntil([] { return ImportDialog() != nullptr && CurrentMain() == nullptr; }));
    leave(ImportDialog());
    EXPECT_TRUE(vu::testing::WaitUntil([] { return CurrentMain() != nullptr && ImportDialog() == nullptr; }));
  }
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(Index(), "");
}

TEST_F(ExchangeDialogs, ADriveWithoutADiskIsSaidAndTheDialogCloses) {
  WriteSampleDisk(data_);
  Main* m = ShowMain();
  ExportFrom(m, [&](frmDataSave* d) {
    // Choosing the drive is enough to close the dialog; no button is pressed here or in the import
    // below.
    d->Drive1->setDrive('Q');
    EXPECT_FALSE(d->isVisible());
  });
  Trigger(CurrentMain(), "f12ReadData");
  ASSERT_TRUE(vu::testing::WaitUntil([] { return ImportDialog() != nullptr; }));
  ImportDialog()->Drive1->setDrive('Q');
  ASSERT_TRUE(vu::testing::WaitUntil([] { return CurrentMain() != nullptr && ImportDialog() == nullptr; }));
  EXPECT_TRUE(sfs::is_empty(out_));
  // The recorder is not cleared in between, so there is one box from the export and one from the
  // import.
  ASSERT_EQ(boxes_.shown().size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_EQ(boxes_.shown()[i].text, "ディスクがセットされてません");
    EXPECT_EQ(boxes_.shown()[i].title, "エラー");
    EXPECT_EQ(boxes_.shown()[i].icon, ui::MsgIcon::Exclamation);
  }
}

}  // namespace
}  // namespace vu::catalog_ui_test
