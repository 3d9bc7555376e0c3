// frmSettingAlfa: Enter in the directory list moves on to the file list, a
// second Enter accepts; programs are listed by pattern and by execute bit.
#include <QLabel>
#include <QPushButton>

#include "launch/ui/frmSettingAlfa.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/file_list_box.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using testing::WaitUntil;
using namespace vu::fileops::testing;

class SettingAlfaTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Put(work_ + "/SETUP.EXE", "x");
    Put(work_ + "/tool", "#!/bin/sh\n");
    sfs::permissions(work_ + "/tool", sfs::perms::owner_exec, sfs::perm_options::add);
    w_.Load('D', work_);
    w_.show();
    ASSERT_TRUE(WaitUntil([&] { return w_.focusWidget() == w_.Dir1; }));
  }
  frmSettingAlfa w_;
};

TEST_F(SettingAlfaTest, EnterMovesToTheFilesAndASecondEnterPicksTheProgram) {
  EXPECT_EQ(w_.Command3, nullptr);
  EXPECT_EQ(w_.findChild<QLabel*>("Label1")->text().toStdString(), "［ＴＡＢ］カーソル移動");
  ASSERT_EQ(w_.File1->count(), 2);  // SETUP.EXE and tool, not a.txt
  QTest::keyClick(w_.Dir1, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return w_.focusWidget() == w_.File1; }));
  w_.File1->setCurrentRow(1);
  QTest::keyClick(w_.File1, Qt::Key_Return);
  EXPECT_EQ(Shared().PickedProgram, work_ + "/tool");
  EXPECT_EQ(w_.result(), QDialog::Accepted);
}

TEST_F(SettingAlfaTest, OkWithoutAFileGivesTheDirectoryAndEscapeEmptiesIt) {
  QTest::keyClicks(w_.Dir1, " k");  // no meaning here
  EXPECT_EQ(w_.Dir1->path(), work_);
  w_.File1->setCurrentRow(-1);
  w_.Command1->click();
  EXPECT_EQ(Shared().PickedProgram, work_ + "/");
  QTest::keyClick(w_.Dir1, Qt::Key_Escape);
  EXPECT_EQ(Shared().PickedProgram, "");
}

}  // namespace
}  // namespace vu
