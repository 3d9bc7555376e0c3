// frmMakeDir and frmMakeDir2: an empty name creates nothing; which failures
// close frmMakeDir2 and which keep it open.
#include <QLineEdit>
#include <QPushButton>

#include "fileops/ui/frmMakeDir.h"
#include "fileops/ui/frmMakeDir2.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

class MakeDirTest : public testing::WindowTest {};

TEST_F(MakeDirTest, MakeDirCreatesInNewDirParentAndAnEmptyNameCloses) {
  Shared().NewDirParent = work_ + "/";
  frmMakeDir empty;
  empty.show();
  EXPECT_EQ(empty.windowTitle().toStdString(), "ディレクトリ作成");
  QTest::keyClick(empty.Text1, Qt::Key_Return);
  EXPECT_EQ(empty.result(), QDialog::Accepted);
  frmMakeDir named;
  named.show();
  named.Text1->setText(QString::fromUtf8("新しい"));
  QTest::keyClick(named.Text1, Qt::Key_Return);
  EXPECT_TRUE(sfs::is_directory(work_ + "/新しい"));
  frmMakeDir exists;  // a failure says nothing
  exists.show();
  QTest::keyClicks(exists.Text1, "a.txt");
  exists.Command1->click();
  EXPECT_EQ(exists.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(MakeDirTest, MakeDir2ClosesOnAnExistingNameAndStaysForAMissingPath) {
  frmMakeDir2 w(work_);
  w.show();
  EXPECT_EQ(w.focusWidget(), w.Command2);  // opens on キャンセル
  QTest::keyClicks(w.Text1, "missing/x");
  QTest::keyClick(w.Text1, Qt::Key_Return);
  EXPECT_TRUE(w.isVisible());  // kept open with the text
  EXPECT_EQ(w.Text1->text().toStdString(), "missing/x");
  w.Text1->setText("sub");
  QTest::keyClick(w.Text1, Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());  // exists: closed, nothing said
  frmMakeDir2 made(work_);
  made.show();
  made.Text1->setText("new");
  made.Command1->click();
  EXPECT_TRUE(sfs::is_directory(work_ + "/new"));
  EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace
}  // namespace vu
