// frmZokusei: the boxes show the attributes any entry has; OK gives every
// entry exactly the ticked set; キャンセル changes nothing.
#include <QCheckBox>
#include <QPushButton>

#include <sys/xattr.h>

#include "fileops/ui/frmZokusei.h"
#include "platform/fs/fs.h"
#include "tests/fileops/ui/window_fixture.h"
#include "tests/qt_wait.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

unsigned Attributes(const std::string& p) {
  unsigned a = 0;
  fs::GetAttributes(p, a);
  return a & ~static_cast<unsigned>(fs::kDirectory);
}

class ZokuseiTest : public testing::WindowTest {};

TEST_F(ZokuseiTest, AttributesTickTheUnionAndSetExactlyTheTickedSet) {
  if (setxattr((work_ + "/a.txt").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  ASSERT_EQ(fs::SetAttributes(work_ + "/b.txt", fs::kArchive), fs::FsError::None);
  Shared().SelectedNames = {"a.txt", "b.txt", " <sub>"};
  frmZokusei w;
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "属性");
  EXPECT_FALSE(w.Check1[0]->isChecked());  // 読み取り専用
  EXPECT_TRUE(w.Check1[1]->isChecked());   // アーカイブ
  EXPECT_TRUE(w.Check1[2]->isChecked());   // 隠しファイル
  EXPECT_FALSE(w.Check1[3]->isChecked());  // システム
  EXPECT_EQ(w.focusWidget(), w.Check1[0]);
  // The focus mark shows from the start, not only after a Tab.
  EXPECT_TRUE(testing::WaitUntil([&] { return w.Check1[0]->hasFocus(); }));
  EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange));
  QTest::keyClick(w.Check1[0], Qt::Key_Space);
  QTest::keyClick(w.Check1[0], Qt::Key_Tab);
  QTest::keyClick(w.Check1[1], Qt::Key_Space);  // unticks アーカイブ
  QTest::keyClick(w.Check1[1], Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());
  for (const char* e : {"a.txt", "b.txt", "sub"})
    EXPECT_EQ(Attributes(work_ + "/" + e), unsigned{fs::kReadOnly | fs::kHidden}) << e;
  EXPECT_EQ(Attributes(work_ + "/sub/inner.txt"), 0u);

  frmZokusei cancelled;
  cancelled.show();
  cancelled.Check1[3]->setChecked(true);
  cancelled.Command2->click();
  EXPECT_EQ(Attributes(work_ + "/a.txt"), unsigned{fs::kReadOnly | fs::kHidden});
}

}  // namespace
}  // namespace vu
