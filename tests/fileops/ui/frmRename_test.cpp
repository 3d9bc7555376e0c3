// frmRename: the name to edit with the caret after it; a rename onto an
// existing name changes nothing.
#include <QLineEdit>
#include <QPushButton>

#include "fileops/ui/frmRename.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

using testing::WaitUntil;

class RenameTest : public testing::WindowTest {};

TEST_F(RenameTest, RenameEditsTheNameAndNeverReplaces) {
  Shared().SourceDir = work_ + "/";
  Shared().RenameFrom = "a.txt";
  frmRename w;
  w.Text1->setCursorPosition(0);
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "名前変更");
  EXPECT_EQ(w.Text1->text().toStdString(), "a.txt");
  EXPECT_TRUE(WaitUntil([&] { return w.Text1->cursorPosition() == 5; }));  // End, from the timer
  w.Text1->setText("b.txt");
  QTest::keyClick(w.Text1, Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(fileops::testing::Slurp(work_ + "/a.txt"), "alpha");
  EXPECT_EQ(fileops::testing::Slurp(work_ + "/b.txt"), "beta");

  frmRename ok;
  ok.show();
  ok.Text1->setText("A.TXT");  // case only
  ok.Command1->click();
  EXPECT_EQ(fileops::testing::Slurp(work_ + "/A.TXT"), "alpha");

  Shared().RenameFrom = "sub";
  frmRename cancelled;
  cancelled.show();
  cancelled.Text1->setText("gone");
  QTest::keyClick(cancelled.Text1, Qt::Key_Escape);
  EXPECT_TRUE(sfs::is_directory(work_ + "/sub"));
}

}  // namespace
}  // namespace vu
