// The file commands from the file manager's keys: snapshot, dialog,
// re-read and list position, as a user runs them.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <thread>

#include "filemanager/ui/entry_list.h"
#include "filemanager/ui/frmNowFiles.h"
#include "fileops/jump_list.h"
#include "fileops/ui/frmFileProgress.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "tests/filemanager/file_manager_window.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/ui/window_fixture.h"
#include "unlha/unlha.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;
using testing::WaitUntil;

// Drives the real window through keys sent to List1. A command here may open a dialog, hide the
// list and bring it back later through the event loop, so a test prepares its answers before the
// key and waits with Restored before it looks at rows and marks.
class FileCommandsTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    // The base comes first, because the window is opened on its work_ directory.
    WindowTest::SetUp();
    w_ = testing::OpenFileManager(work_);
  }
  std::vector<std::string> Entries() const { return testing::ListedEntries(*w_); }
  int Row(const std::string& text) const { return testing::RowOf(*w_, text); }
  // Space toggles, so a second Mark of the same entry would take the mark away again. It can also
  // move the current row, which is why tests read currentRow after marking.
  void Mark(const std::string& text) {
    w_->List1->setCurrentRow(Row(text));
    QTest::keyClick(w_->List1, Qt::Key_Space);
  }
  void Type(const char* s) { QTest::keyClicks(w_->List1, s); }
  bool Restored() { return WaitUntil([&] { return w_->List1->isVisible(); }); }
  // Highlights the directory in the picker's Dir1 and confirms with Return. A path that cannot be
  // highlighted is reported, but the key is still sent, so that the modal picker does not stay
  // open for want of an answer.
  static void PickHighlighted(QWidget* picker, const std::string& path) {
    auto* dir = picker->findChild<ui::DirListBox*>("Dir1");
    EXPECT_TRUE(Highlight(dir, path)) << path;
    QTest::keyClick(dir, Qt::Key_Return);
  }
  std::unique_ptr<frmNowFiles> w_;
};

TEST_F(FileCommandsTest, DeleteAsksForTheCountAndCancelKeepsTheMarks) {
  Mark("a.txt");
  Mark("b.txt");
  int row = w_->List1->currentRow();
  // The answer has to be set before the key, since the box is asked for while Type is still
  // running.
  boxes_.Answer(ui::MsgAnswer::Cancel);
  Type("d");
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, " 2件削除します");
  EXPECT_EQ(boxes_.shown()[0].title, "Vu");
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::None);
  EXPECT_EQ(boxes_.shown()[0].buttons, ui::MsgButtons::OkCancel);
  ASSERT_TRUE(Restored());
  EXPECT_EQ(w_->List1->markedRows().size(), 2u);
  EXPECT_EQ(w_->List1->currentRow(), row);
  boxes_.Answer(ui::MsgAnswer::Ok);
  // The capital letter runs the same command as the small one.
  Type("D");
  ASSERT_TRUE(Restored());
  EXPECT_EQ(Entries(), (std::vector<std::string>{" <..>", " <sub>"}));
  EXPECT_EQ(w_->List1->currentRow(), 1);  // row 3 less the two deleted
}

TEST_F(FileCommandsTest, AStoppedDeleteReadsTheListAgainKeepingTheMarksAndTheRow) {
  // Slows each deletion by 20 ms. The 60 files in sub then need at least 1200 ms, so the stop at
  // 150 ms falls well inside that directory.
  class SlowDeletes : public fileops::testing::FaultFs {
   public:
    E DeleteFile(const std::string& p) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return FaultFs::DeleteFile(p);
    }
  } slow;
  for (int i = 0; i < 60; ++i) Put(work_ + "/sub/f" + std::to_string(i), "x");
  fileops::SetCommandFs(&slow);
  // With no delay the progress window is there when the timer looks for it. With the 500 ms set
  // again below, the click at 150 ms would find no window and the delete would run to its end.
  SetProgressDelayMs(0);
  Mark(" <sub>");
  Mark("b.txt");
  int row = w_->List1->currentRow();
  boxes_.Answer(ui::MsgAnswer::Ok);
  // The timer is armed before the key, because Type returns only after the delete has ended.
  QTimer::singleShot(150, [&] {
    if (auto* p = w_->findChild<frmFileProgress*>()) p->Command1->click();
  });
  Type("d");
  // The command file system points at a local object, so it is reset before the first assertion
  // that could leave the test.
  fileops::SetCommandFs(nullptr);
  SetProgressDelayMs(500);
  ASSERT_TRUE(Restored());
  EXPECT_TRUE(sfs::exists(work_ + "/b.txt"));  // stopped inside sub, before it
  EXPECT_EQ(Entries(), (std::vector<std::string>{" <..>", " <sub>", "a.txt", "b.txt"}));
  EXPECT_EQ(w_->List1->markedRows().size(), 2u);
  EXPECT_TRUE(w_->List1->isMarked(Row(" <sub>")));
  EXPECT_TRUE(w_->List1->isMarked(Row("b.txt")));
  // The shared count must match the marks that were put back, not merely the rows drawn as marked.
  EXPECT_EQ(Shared().SelectedCount, 2);
  EXPECT_EQ(w_->List1->currentRow(), row);
}

// With no marks a command falls back on the current entry, as the rename and move tests rely on.
// The parent is no valid target, so each of these keys must end without a box or a dialog.
TEST_F(FileCommandsTest, NothingMarkedOnTheParentOpensNothing) {
  w_->List1->setCurrentRow(0);
  for (const char* key : {"d", "c", "m", "a", "p", "u", "r"}) Type(key);
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_TRUE(Restored());
}

TEST_F(FileCommandsTest, RenameRefusesAnExistingNameAndMakeDirectoryMakesAFolder) {
  w_->List1->setCurrentRow(Row("a.txt"));
  // The first function answers the dialog, and the second presses the key that opens it.
  AnswerModal([](QWidget* m) {
    auto* text = m->findChild<QLineEdit*>("Text1");
    text->setText("b.txt");
    QTest::keyClick(text, Qt::Key_Return);
  }, [&] { Type("r"); });
  // Both contents are compared, since a rename that overwrote its target would leave alpha in
  // b.txt.
  EXPECT_EQ(Slurp(work_ + "/a.txt"), "alpha");
  EXPECT_EQ(Slurp(work_ + "/b.txt"), "beta");
  AnswerModal([](QWidget* m) {
    auto* text = m->findChild<QLineEdit*>("Text1");
    text->setText("made");
    QTest::keyClick(text, Qt::Key_Return);
  }, [&] { Type("k"); });
  ASSERT_TRUE(Restored());
  EXPECT_NE(Row(" <made>"), -1);
}

TEST_F(FileCommandsTest, CopyAndMoveGoThroughTheirPickersAndTheListIsReadAgain) {
  Mark("a.txt");
  AnswerModal([&](QWidget* m) { PickHighlighted(m, work_ + "/sub"); }, [&] { Type("c"); });
  ASSERT_TRUE(Restored());
  EXPECT_EQ(Slurp(work_ + "/sub/a.txt"), "alpha");
  // A finished copy drops the marks and the count, unlike a cancelled or stopped delete.
  EXPECT_TRUE(w_->List1->markedRows().empty());
  EXPECT_EQ(Shared().SelectedCount, 0);
  // Nothing is marked now, so the move takes the current row, b.txt.
  w_->List1->setCurrentRow(Row("b.txt"));
  AnswerModal([&](QWidget* m) {
    m->findChild<QPushButton*>("Command3")->setFocus();
    QTest::keyClick(m, Qt::Key_Tab, Qt::ShiftModifier);  // to Dir1 through the tab order
    QTest::keyClick(m, Qt::Key_Tab, Qt::ShiftModifier);
    PickHighlighted(m, disk_);
  }, [&] { Type("m"); });
  ASSERT_TRUE(Restored());
  EXPECT_EQ(Slurp(disk_ + "/b.txt"), "beta");
  EXPECT_EQ(Entries(), (std::vector<std::string>{" <..>", " <sub>", "a.txt"}));
  // b.txt was at row 3 and one entry has gone, so the current row becomes 3 - 1 = 2, which is
  // a.txt.
  EXPECT_EQ(w_->List1->currentRow(), 2);
}

TEST_F(FileCommandsTest, AttributesKeepTheMarks) {
  Mark("a.txt");
  AnswerModal([](QWidget* m) { m->findChild<QPushButton*>("Command2")->click(); }, [&] { Type("a"); });
  ASSERT_TRUE(Restored());
  EXPECT_EQ(w_->List1->markedRows().size(), 1u);
}

TEST_F(FileCommandsTest, JumpRegistersAndJumpsAndTheListStartsAtItsTop) {
  // Two dialogs are nested: the inner call answers the one opened by n while the jump window is
  // still open, and the outer handler then picks the new entry from the list.
  AnswerModal([&](QWidget* jump) {
    AnswerModal([&](QWidget* set_dir) {
      auto* dir = set_dir->findChild<ui::DirListBox*>("Dir1");
      // Keys sent before Dir1 has the focus could be lost to the dialog's start-up, so the test
      // waits for it.
      ASSERT_TRUE(WaitUntil([&] { return set_dir->focusWidget() == dir; }));
      QTest::keyClick(dir, Qt::Key_Backspace);
      PickHighlighted(set_dir, disk_ + "/other");
    }, [&] { QTest::keyClicks(jump->findChild<QListWidget*>("List1"), "n"); });
    auto* list = jump->findChild<QListWidget*>("List1");
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
  }, [&] { Type("j"); });
  ASSERT_TRUE(Restored());
  EXPECT_EQ(Shared().ListedDir, disk_ + "/other");
  EXPECT_EQ(w_->List1->currentRow(), 0);
  EXPECT_EQ(w_->Drive1->drive(), 'D');
}

TEST_F(FileCommandsTest, AJumpToAVanishedDirectoryStaysOnItsDriveAndSaysNothing) {
  // This directory is never created, so the entry is stale from the start.
  fileops::JumpList::Register(disk_ + "/gone/");
  AnswerModal([](QWidget* jump) {
    auto* list = jump->findChild<QListWidget*>("List1");
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
  }, [&] { Type("j"); });
  ASSERT_TRUE(Restored());
  EXPECT_EQ(w_->Drive1->drive(), 'D');
  EXPECT_EQ(Shared().ListedDir, work_);  // the drive's current directory
  EXPECT_TRUE(boxes_.shown().empty());
}

// The file, the archive and the target directory each have a blank in their name, so a name split
// at blanks on the way to the archiver would fail here.
TEST_F(FileCommandsTest, PackThenUnpackWithBlanksInEveryName) {
  Put(work_ + "/my file.txt", "mine");
  // The file was written after the window had read the directory, so the list must be read again
  // before Row can find it.
  w_->RefreshFileList();
  w_->List1->setCurrentRow(Row("my file.txt"));
  AnswerModal([](QWidget* m) {
    auto* text = m->findChild<QLineEdit*>("Text1");
    text->setText("my arc.lzh");
    QTest::keyClick(text, Qt::Key_Return);
  }, [&] { Type("p"); });
  ASSERT_TRUE(Restored());
  ASSERT_NE(Row("my arc.lzh"), static_cast<int>(Entries().size()));
  sfs::create_directories(work_ + "/out dir");
  w_->RefreshFileList();
  w_->List1->setCurrentRow(Row("my arc.lzh"));
  AnswerModal([&](QWidget* m) { PickHighlighted(m, work_ + "/out dir"); }, [&] { Type("u"); });
  // The extracted file is read without waiting, so the unpacking has to be complete when the key
  // press returns.
  EXPECT_EQ(Slurp(work_ + "/out dir/my file.txt"), "mine");
  EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace
}  // namespace vu
