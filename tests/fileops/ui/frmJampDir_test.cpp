// frmJampDir from the keyboard: N registers through frmSetDir, D removes,
// Enter jumps, Esc closes; an empty list still counts as a jump.
#include <QListWidget>
#include <QPushButton>

#include "fileops/jump_list.h"
#include "fileops/ui/frmJampDir.h"
#include "fileops/ui/frmSetDir.h"
#include "platform/ui/dir_list_box.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using testing::WaitUntil;

// Exercises the jump window through its two callbacks: one receives the chosen directory and
// records it in jumped_, the other opens frmSetDir on work_ to pick a directory to register. The
// rows come from JumpList, which the tests also change directly. Shared().JumpDone is checked
// apart from jumped_, because the flag can be set without any directory being handed over.
class JampDirTest : public testing::WindowTest {
 protected:
  std::unique_ptr<frmJampDir> Open() {
    auto w = std::make_unique<frmJampDir>([this](const std::string& d) { jumped_.push_back(d); },
                                          [this] { ShowPicker<frmSetDir>(nullptr, 'D', work_); });
    w->show();
    return w;
  }
  std::vector<std::string> Rows(frmJampDir& w) {
    std::vector<std::string> rows;
    for (int i = 0; i < w.List1->count(); ++i) rows.push_back(w.List1->item(i)->text().toStdString());
    return rows;
  }
  std::vector<std::string> jumped_;
};

TEST_F(JampDirTest, RegistersThroughTheDirectoryPickerOnceAndRemovesWithD) {
  auto w = Open();
  EXPECT_EQ(w->windowTitle().toStdString(), "ディレクトリ指定");
  EXPECT_EQ(w->List1->count(), 0);
  // Waits until Dir1 has the focus, then Enter accepts the listed directory, so each pick yields
  // work_ with one trailing slash.
  auto pick = [](QWidget* m) {
    auto* dir = m->findChild<ui::DirListBox*>("Dir1");
    ASSERT_TRUE(WaitUntil([&] { return m->focusWidget() == dir; }));
    QTest::keyClick(dir, Qt::Key_Return);
  };
  AnswerModal(pick, [&] { QTest::keyClicks(w->List1, "n"); });
  AnswerModal(pick, [&] { QTest::keyClicks(w->List1, "N"); });  // the same again: one row
  AnswerModal([](QWidget* m) { QTest::keyClick(m->findChild<ui::DirListBox*>("Dir1"), Qt::Key_Escape); },
              [&] { w->Command2->click(); });  // キャンセル registers nothing
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{work_ + "/"}));
  // This registration bypasses the window, so FillList has to read the rows again before one is
  // selected.
  fileops::JumpList::Register(work_ + "/SUB/");
  w->FillList();
  // Row 0 is work_ and row 1 is SUB, in order of registration, so "d" must leave only SUB.
  w->List1->setCurrentRow(0);
  QTest::keyClicks(w->List1, "d");
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{work_ + "/SUB/"}));
  w->List1->setCurrentRow(0);
  QTest::keyClicks(w->List1, "D");  // the last row
  EXPECT_TRUE(Rows(*w).empty());
  QTest::keyClick(w->List1, Qt::Key_Escape);
  EXPECT_EQ(w->result(), QDialog::Rejected);
  // Closing with Escape must not be taken for a jump.
  EXPECT_FALSE(Shared().JumpDone);
}

TEST_F(JampDirTest, EnterJumpsToTheCurrentRowAndWithNoRowsStillCounts) {
  fileops::JumpList::Register(disk_ + "/other/");
  fileops::JumpList::Register(work_ + "/");
  auto w = Open();
  // Down is pressed only once row 0 is current, so it lands on row 1, which is work_.
  EXPECT_TRUE(WaitUntil([&] { return w->List1->currentRow() == 0; }));  // the load timer
  QTest::keyClick(w->List1, Qt::Key_Down);
  QTest::keyClick(w->List1, Qt::Key_Return);
  EXPECT_EQ(jumped_, (std::vector<std::string>{work_ + "/"}));
  EXPECT_TRUE(Shared().JumpDone);
  // Cleared so that the second window has to set the flag itself.
  Shared().JumpDone = false;
  fileops::JumpList::Remove(disk_ + "/other/");
  fileops::JumpList::Remove(work_ + "/");
  auto empty = Open();
  QTest::keyClick(empty->List1, Qt::Key_Return);
  EXPECT_TRUE(Shared().JumpDone);
  // Still the one entry from the first window: Enter on an empty list hands over no directory.
  EXPECT_EQ(jumped_.size(), 1u);
}

}  // namespace
}  // namespace vu
