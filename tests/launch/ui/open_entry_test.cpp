// Opening a file in the file manager: a started program hides the file
// manager to its strip; a failed start leaves it where it was. F2 opens the
// association list and X the run dialog.
#include <QLineEdit>
#include <QListWidget>

#include "app/ui/entry_list.h"
#include "app/ui/frmNowFiles.h"
#include "launch/ui/frmExcute.h"
#include "launch/ui/frmKakutyou.h"
#include "tests/launch/ui/launch_window_fixture.h"

namespace vu {
namespace {

class OpenEntryTest : public testing::LaunchWindowTest {
 protected:
  void SetUp() override {
    LaunchWindowTest::SetUp();
    Shared().DataDir = work_;
    w_ = std::make_unique<frmNowFiles>();
    w_->Load();
    w_->show();
    w_->FocusList();
    const auto& entries = w_->List1->entryModel()->entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].text == "a.txt") w_->List1->setCurrentRow(static_cast<int>(i));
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
