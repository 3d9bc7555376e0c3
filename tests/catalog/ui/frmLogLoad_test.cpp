// "Niftyログ読み取り" through the catalog window: the open chooser and its
// filter, the disks that come back in a fresh catalog window under their
// genre, the one report box, and a cancelled chooser that changes nothing.
#include "catalog/ui/frmLogLoad.h"

#include <QComboBox>
#include <QTreeWidget>

#include "platform/ui/choosers.h"
#include "tests/catalog/log_writer.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

class LogLoad : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    WriteBytes(data_ / "filebase.dat", IndexEntryBytes("F(LIB 2)", 0, 0, 0, 0, "CD", "1997/05/12"));
    WriteBytes(data_ / "F(LIB 2)" / "dir.dat", DirRecordBytes("Nif:", 4, 0, 0));
    WriteBytes(data_ / "F(LIB 2)" / "file.dat", "");
    LogWriter log;
    log.Forum("Ｆ").Heading(1).Header().File(1, "A.LZH", 10).File(2, "B.LZH", 20);
    log.Heading(2).Header().File(1, "C.LZH", 5);  // its name is taken
    log_ = (tmp_.path() / "nifty.log").string();
    WriteBytes(log_, log.bytes());
  }
  // The menu item, then the catalog window that comes back.
  Main* RunFromMenu() {
    ShowMain()->findChild<QAction*>("NiftyLog330")->trigger();
    EXPECT_TRUE(vu::testing::WaitUntil([] { return CurrentMain() != nullptr && CurrentMain()->isVisible(); }));
    return CurrentMain();
  }
  std::string log_;
  ui::ChooserRecorder chooser_;
};

TEST_F(LogLoad, TheLibrariesBecomeDisksOfTheirGenreAndOneBoxReportsWhatWasSkipped) {
  chooser_.AnswerOpenFile(log_);
  Main* m = RunFromMenu();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(chooser_.open_requests().size(), 1u);
  EXPECT_EQ(chooser_.open_requests()[0].filter,
            "ログファイル(*.TXT *.LOG *.NIF))|*.txt;*.log;*.NIF|すべてのファイル (*.*)|*.*|");
  EXPECT_EQ(chooser_.open_requests()[0].file_name, "");

  ASSERT_EQ(boxes_.shown().size(), 1u);
  const ui::MsgRequest& box = boxes_.shown()[0];
  EXPECT_EQ(box.title, "Niftyログ読み取り");
  EXPECT_EQ(box.icon, ui::MsgIcon::Exclamation);
  EXPECT_NE(box.text.find("1 枚のディスクに 2 個のファイル"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("F(LIB 2): 同じタイトル名は使えません"), std::string::npos) << box.text;

  const int genre = m->Combo1->findText("Niftyライブラリ");
  ASSERT_GE(genre, 0);
  m->Combo1->setCurrentIndex(genre);
  ASSERT_GE(m->RowOf("F(LIB 1)"), 0);
  EXPECT_EQ(m->ListView1->topLevelItem(m->RowOf("F(LIB 1)"))->text(3), "2");
  EXPECT_EQ(ReadBytes(data_ / "F(LIB 1)" / "dir.dat"), DirRecordBytes("Nif:", 4, 2, 0));
}

TEST_F(LogLoad, ACancelledChooserImportsNothing) {
  ShowMain();  // which makes the mask files
  const auto before = Snapshot(data_);
  ASSERT_NE(RunFromMenu(), nullptr);
  EXPECT_EQ(chooser_.open_requests().size(), 1u);
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(Snapshot(data_), before);
}

TEST_F(LogLoad, ALogThatCannotBeReadIsNamedInAnErrorBox) {
  chooser_.AnswerOpenFile((tmp_.path() / "gone.log").string());
  ASSERT_NE(RunFromMenu(), nullptr);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].title, "エラー");
  EXPECT_NE(boxes_.shown()[0].text.find("gone.log"), std::string::npos);
}

}  // namespace
}  // namespace vu::catalog_ui_test
