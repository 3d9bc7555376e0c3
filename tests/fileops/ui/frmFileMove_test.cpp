// frmFileMove: its focus at opening, a move that stops and stays open, and
// a second OK that goes on from there.
#include <QLineEdit>
#include <QPushButton>

#include "fileops/ui/frmFileMove.h"
#include "platform/ui/dir_list_box.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

// Drives the move window over real files: Open loads it on work_ with the chosen names, Highlight
// selects a target row in Dir1, and a key or button confirms. Outcomes are read from the disk,
// from the boxes recorded in boxes_, and from Shared().SelectedNames, which carries the unfinished
// names from one OK to the next.
class FileMoveTest : public testing::WindowTest {
 protected:
  // The names must be in Shared() before the OK; pending events run here so that focus checks see
  // the opened window.
  void Open(std::vector<std::string> names) {
    Shared().SelectedNames = std::move(names);
    w_ = std::make_unique<frmFileMove>();
    w_->Load('D', work_);
    w_->show();
    QApplication::processEvents();
  }
  void Highlight(const std::string& path) { ASSERT_TRUE(WindowTest::Highlight(w_->Dir1, path)) << path; }
  std::unique_ptr<frmFileMove> w_;
};

TEST_F(FileMoveTest, OpensOnDirectoryCreationSoEnterAtOnceOpensFrmMakeDir) {
  Open({"a.txt"});
  EXPECT_EQ(w_->windowTitle().toStdString(), "移動");
  EXPECT_EQ(w_->focusWidget(), w_->Command3);
  AnswerModal([](QWidget* m) {
    EXPECT_EQ(m->objectName(), "frmMakeDir");
    QTest::keyClick(m->findChild<QLineEdit*>("Text1"), Qt::Key_Escape);
  }, [&] { QTest::keyClick(w_->Command3, Qt::Key_Return); });
  EXPECT_TRUE(w_->isVisible());
}

TEST_F(FileMoveTest, AStoppedMoveStaysOpenAndASecondOkGoesOnFromThere) {
  // The clash is the second of three names: a.txt moves (1 件), b.txt fails, and " <sub>" is left
  // untried (残りの 1 件).
  Put(disk_ + "/b.txt", "theirs");
  Open({"a.txt", "b.txt", " <sub>"});
  Highlight(disk_);
  QTest::keyClick(w_->Dir1, Qt::Key_Return);
  EXPECT_TRUE(w_->isVisible());  // stopped at b.txt
  EXPECT_EQ(Slurp(disk_ + "/a.txt"), "alpha");
  EXPECT_EQ(Slurp(disk_ + "/b.txt"), "theirs");
  EXPECT_EQ(Slurp(work_ + "/b.txt"), "beta");
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text,
            "1 件を移動しました。\n"
            "「b.txt」を移動できなかったので元の場所に残しました\r同じ名前のファイルが既にあります\n"
            "残りの 1 件には手を付けていません。");
  // The failed name stays at the head, so the second OK retries b.txt before the folder.
  EXPECT_EQ(Shared().SelectedNames, (std::vector<std::string>{"b.txt", " <sub>"}));
  sfs::remove(disk_ + "/b.txt");
  Highlight(disk_);
  w_->Command1->click();
  EXPECT_EQ(w_->result(), QDialog::Accepted);
  EXPECT_EQ(Slurp(disk_ + "/b.txt"), "beta");
  EXPECT_EQ(Slurp(disk_ + "/sub/inner.txt"), "inner");
  EXPECT_FALSE(sfs::exists(work_ + "/sub"));
}

}  // namespace
}  // namespace vu
