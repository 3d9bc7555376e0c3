// frmPack: opens with the focus on ＯＫ; Enter in the name packs every
// entry, blanks in every path included.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "archive/ui/frmPack.h"
#include "tests/fileops/ui/window_fixture.h"
#include "unlha/unlha.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

class PackTest : public testing::WindowTest {};

TEST_F(PackTest, PacksTheSnapshotIntoTheTypedNameAndCancelPacksNothing) {
  Put(work_ + "/my file.txt", "mine");
  // One plain file and one directory, in the form the file list gives them; the window packs from
  // this shared list.
  Shared().SelectedNames = {"my file.txt", " <sub>"};
  frmPack w;
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "圧縮");
  EXPECT_EQ(w.Label1->text().toStdString(), "ファイル名を入力してください");
  // With the focus on the button, Enter pressed at once runs the command without a name, which the
  // second test relies on.
  EXPECT_EQ(w.focusWidget(), w.Command1);
  QTest::keyClicks(w.Text1, "my arc.lzh");
  QTest::keyClick(w.Text1, Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(boxes_.shown().empty());
  char out[1024];
  std::string list = "l \"" + work_ + "/my arc.lzh\"";
  // The archive is listed through the library itself, so the check does not depend on the window's
  // own report.
  ASSERT_EQ(Unlha(nullptr, list.c_str(), out, sizeof out), 0);
  EXPECT_NE(std::string(out).find("my file.txt"), std::string::npos) << out;
  // inner.txt was never selected; finding it shows that the directory was packed with its
  // contents.
  EXPECT_NE(std::string(out).find("inner.txt"), std::string::npos) << out;

  frmPack cancelled;
  cancelled.show();
  cancelled.Text1->setText("never.lzh");
  QTest::keyClick(cancelled.Text1, Qt::Key_Escape);
  EXPECT_FALSE(sfs::exists(work_ + "/never.lzh"));
}

TEST_F(PackTest, EnterAtOnceRunsWithAnEmptyNameAndTheArchiverSaysSo) {
  Shared().SelectedNames = {"a.txt", "b.txt"};
  frmPack w;
  w.show();
  QTest::keyClick(w.Command1, Qt::Key_Return);
  // The failure on the first entry does not stop the loop, so two entries give two boxes.
  EXPECT_EQ(boxes_.shown().size(), 2u);  // one box per entry
}

}  // namespace
}  // namespace vu
