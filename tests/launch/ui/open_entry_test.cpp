// Opening a file in the file manager: a started program hides the file
// manager to its strip; a failed start leaves it where it was. F2 opens the
// association list and X the run dialog.
#include <QLineEdit>
#include <QListWidget>

#include "filemanager/ui/entry_list.h"
#include "filemanager/ui/frmNowFiles.h"
#include "launch/ui/frmExcute.h"
#include "launch/ui/frmKakutyou.h"
#include "tests/filemanager/file_manager_window.h"
#include "tests/launch/ui/launch_window_fixture.h"

namespace vu {
namespace {

class OpenEntryTest : public testing::LaunchWindowTest {
 protected:
  void SetUp() override {
    LaunchWindowTest::SetUp();
    w_ = testing::OpenFileManager(work_);
    w_->List1->setCurrentRow(testing::RowOf(*w_, "a.txt"));
  }
  std::unique_ptr<frmNowFiles> w_;
};

TEST_F(OpenEntryTest, AStartedProgramHidesTheFileManagerAndAFailedOneDoesNot) {
  struct Case {
    const char* command;
    bool hidden;
    size_t boxes;
  } cases[] = {{"no-such-program %", false, 1}, {"recorder %", true, 0}};
  for (const auto& c : cases) {
    boxes_.Clear();
    // The association written after the window's load, as the editor does.
    WriteAssociationKeys("TXT", "", {c.command});
    LoadAssocTable();
    QTest::keyClick(w_->List1, Qt::Key_Return);
    EXPECT_EQ(w_->isHiddenToStrip(), c.hidden) << c.command;
    EXPECT_EQ(boxes_.shown().size(), c.boxes) << c.command;
    EXPECT_FALSE(Shared().LaunchDone);
  }
  EXPECT_EQ(rec_->Wait().args, std::vector<std::string>{work_ + "/a.txt"});
}

TEST_F(OpenEntryTest, F2AndXOpenTheirWindows) {
  std::string seen;
  AnswerModal(
      [&](QWidget* m) {
        seen += qobject_cast<frmKakutyou*>(m) ? "list " : "? ";
        qobject_cast<QDialog*>(m)->reject();
      },
      [&] { QTest::keyClick(w_->List1, Qt::Key_F2); });
  AnswerModal(
      [&](QWidget* m) {
        auto* x = qobject_cast<frmExcute*>(m);
        seen += x ? x->Text1->text().toStdString() : "?";
        qobject_cast<QDialog*>(m)->reject();
      },
      [&] { QTest::keyClicks(w_->List1, "x"); });
  EXPECT_EQ(seen, "list " + work_ + "/a.txt");
}

}  // namespace
}  // namespace vu
