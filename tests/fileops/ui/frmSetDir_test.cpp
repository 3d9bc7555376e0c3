// frmSetDir hands back PickedDir, with one trailing separator; キャンセル
// empties it.
#include <QPushButton>

#include "fileops/ui/frmSetDir.h"
#include "platform/ui/dir_list_box.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

using testing::WaitUntil;

class SetDirTest : public testing::WindowTest {};

TEST_F(SetDirTest, SetDirPicksTheHighlightedDirectoryAndCancelForgetsIt) {
  frmSetDir w;
  w.Load('D', work_);
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "ディレクトリ指定");
  EXPECT_TRUE(WaitUntil([&] { return w.focusWidget() == w.Dir1; }));  // the load timer
  QTest::keyClick(w.Dir1, Qt::Key_Return);  // at once: the listed directory
  EXPECT_EQ(Shared().PickedDir, work_ + "/");

  frmSetDir again;
  again.Load('C', "/");
  again.show();
  again.Command1->click();
  EXPECT_EQ(Shared().PickedDir, "/");  // a root keeps its one separator

  frmSetDir cancelled;
  cancelled.Load('D', work_);
  cancelled.show();
  ASSERT_TRUE(WaitUntil([&] { return cancelled.focusWidget() == cancelled.Dir1; }));
  QTest::keyClick(cancelled.Dir1, Qt::Key_Escape);
  EXPECT_EQ(Shared().PickedDir, "");
}

}  // namespace
}  // namespace vu
