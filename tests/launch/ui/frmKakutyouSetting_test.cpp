// frmKakutyouSetting: the fixed entries' guard, the moves between boxes,
// 参照 into the box that last had the focus, and what OK saves or refuses.
#include "launch/ui/frmKakutyouSetting.h"

#include <QLineEdit>
#include <QPushButton>

#include "launch/ui/frmSettingAlfa.h"
#include "platform/ui/file_list_box.h"
#include "tests/launch/ui/launch_window_fixture.h"

namespace vu {
namespace {

using testing::WaitUntil;

// Adds a TXT entry with two commands to the launch window fixture, so the tests can open the
// editor on an ordinary entry, on a fixed one, or empty for a new one.
class KakutyouSettingTest : public testing::LaunchWindowTest {
 protected:
  void SetUp() override {
    LaunchWindowTest::SetUp();
    Associate("TXT", {"ed %", "view %"}, "テキスト");
  }
  // The window takes no argument: the extension to edit travels through the shared state and has
  // to be set before the window is built. An empty string opens it for a new entry.
  std::unique_ptr<frmKakutyouSetting> Open(const std::string& ext) {
    Shared().EditExtension = ext;
    auto w = std::make_unique<frmKakutyouSetting>();
    w->show();
    // Qt gives real keyboard focus only to widgets of the active window, and most tests here
    // depend on focus changes.
    QApplication::setActiveWindow(w.get());
    return w;
  }
  // Picks `name` of the listed folder in frmSettingAlfa, or cancels it.
  static void Pick(frmKakutyouSetting& w, const std::string& name) {
    // Clicking Command3 does not return until the picker closes, so the picker is answered from a
    // timer that AnswerModal sets up before the click.
    AnswerModal(
        [name](QWidget* m) {
          auto* picker = qobject_cast<frmSettingAlfa*>(m);
          ASSERT_NE(picker, nullptr);
          if (name.empty()) {
            picker->Command2->click();
            return;
          }
          for (int i = 0; i < picker->File1->count(); ++i)
            if (picker->File1->fileName(i) == name) picker->File1->setCurrentRow(i);
          picker->Command1->click();
        },
        [&w] { w.Command3->click(); });
  }
};

TEST_F(KakutyouSettingTest, ShowsTheRowBeingEdited) {
  auto w = Open("TXT");
  EXPECT_EQ(w->Text1->text(), "TXT");
  EXPECT_EQ(w->Text3->text().toStdString(), "テキスト");
  // Text2 counts from 0 and the stored keys from 1, so Text2[1] shows TXT_2.
  EXPECT_EQ(w->Text2[1]->text(), "view %");
  EXPECT_EQ(w->Text2[2]->text(), "");
  EXPECT_EQ(w->Text1->focusPolicy(), Qt::ClickFocus);  // out of the tab order
}

TEST_F(KakutyouSettingTest, AClickIntoAFixedBoxMovesTheFocusOnAtOnce) {
  auto w = Open("EXE");
  // For a fixed entry the extension, the comment and command 1 are closed to input; commands 2 to
  // 5 stay open.
  for (QLineEdit* box : {w->Text1, w->Text3, w->Text2[0]}) {
    QTest::mouseClick(box, Qt::LeftButton);
    // Polled, since the focus need not have moved on by the time the click returns.
    ASSERT_TRUE(WaitUntil([&] { return w->focusWidget() && w->focusWidget() != box; }));
  }
  QTest::mouseClick(w->Text2[1], Qt::LeftButton);
  QTest::keyClicks(w->Text2[1], "wine %");
  QTest::keyClick(w->Text2[1], Qt::Key_Up);  // no way up into command 1
  EXPECT_EQ(w->focusWidget(), w->Text2[1]);
  // setText gets past the focus guard, so this checks the second barrier: saving keeps the comment
  // and command 1 of a fixed entry, even when it is typed as "exe".
  w->Text1->setText("exe");                  // whatever the boxes hold
  w->Text2[0]->setText("changed");
  w->Command1->click();
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE_1", ""), kRunMarker);
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE", ""), kExeComment);
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE_2", ""), "wine %");
}

TEST_F(KakutyouSettingTest, UpAndDownMoveBetweenTheBoxes) {
  auto w = Open("");
  // Up and Down are not mirror images: Up swaps between Text1 and Text3, while Down from either
  // goes to the first command. Down from the last command reaches the browse button.
  struct Case {
    QWidget* from;
    Qt::Key key;
    QWidget* to;
  } cases[] = {
      {w->Text1, Qt::Key_Up, w->Text3},         {w->Text1, Qt::Key_Down, w->Text2[0]},
      {w->Text3, Qt::Key_Up, w->Text1},         {w->Text3, Qt::Key_Down, w->Text2[0]},
      {w->Text2[0], Qt::Key_Up, w->Text1},      {w->Text2[3], Qt::Key_Up, w->Text2[2]},
      {w->Text2[1], Qt::Key_Down, w->Text2[2]}, {w->Text2[4], Qt::Key_Down, w->Command3},
  };
  for (const auto& c : cases) {
    c.from->setFocus();
    QTest::keyClick(c.from, c.key);
    EXPECT_EQ(w->focusWidget(), c.to) << c.from->objectName().toStdString() << " " << c.key;
  }
}

TEST_F(KakutyouSettingTest, TabGoesThroughTheBoxesInTheDesignedOrder) {
  // Opened for a new entry on purpose: with an existing extension Text1 takes focus by click only
  // and would drop out of the round.
  auto w = Open("");
  std::vector<QWidget*> order = {w->Text1,    w->Command1, w->Command2, w->Text2[0], w->Text2[1],
                                 w->Text2[2], w->Text2[3], w->Text2[4], w->Command3, w->Text3};
  w->Text1->setFocus();
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(w->focusWidget(), order[i]) << i;
    QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
  }
  // After all ten stops one more Tab is back at the start, so the order is a closed ring.
  EXPECT_EQ(w->focusWidget(), w->Text1);
}

TEST_F(KakutyouSettingTest, BrowseFillsTheBoxThatLastHadTheFocus) {
  testing::PutExecutable(work_ + "/my \"tool\"", "#!/bin/sh\n");
  Shared().ListedDir = work_;
  auto w = Open("TXT");
  // The focus decides where the picked path goes. A click() made from code does not take the
  // focus, so this box is still the last one when Pick presses the browse button.
  w->Text2[2]->setFocus();
  w->Text2[2]->setText("old");
  Pick(*w, "my \"tool\"");
  // The path arrives as one quoted word that replaces "old". The blank needs the outer quotes, and
  // each quote in the name gets a backslash.
  EXPECT_EQ(w->Text2[2]->text().toStdString(), "\"" + work_ + "/my \\\"tool\\\"\"");
  // F1 in a box, and the picker cancelled: the box is emptied.
  w->Text2[1]->setFocus();
  AnswerModal([](QWidget* m) { qobject_cast<frmSettingAlfa*>(m)->Command2->click(); },
              [&] { QTest::keyClick(w->Text2[1], Qt::Key_F1); });
  EXPECT_EQ(w->Text2[1]->text(), "");
  // Two outer quotes and two escaped ones: the cancelled pick emptied its own box and left this
  // one alone.
  EXPECT_EQ(w->Text2[2]->text().count('"'), 4);
}

TEST_F(KakutyouSettingTest, EnterSavesAndABadExtensionIsRefused) {
  // A null message means that no box appears. LZH has neither a message nor a change in the store:
  // without a first command the window closes quietly.
  struct Case {
    const char* ext;
    const char* command;
    bool saved;
    const char* message;
  } cases[] = {
      {"doc", "ed %", true, nullptr},
      {"HTMX", "ed %", false, "拡張子は３文字で入力してください"},
      {"C", "ed %", false, "拡張子は３文字で入力してください"},
      {"A B", "ed %", false, "拡張子は３文字で入力してください"},
      {"LZH", "", false, nullptr},  // no first command: closes, saves nothing
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    const std::string before = Section();
    auto w = Open("");
    w->Text1->setText(QString::fromUtf8(c.ext));
    w->Text2[0]->setText(c.command);
    // Enter is pressed in the comment box, not on the button, so it has to work as OK from a text
    // box.
    QTest::keyClick(w->Text3, Qt::Key_Return);
    EXPECT_EQ(Section() != before, c.saved) << c.ext;
    // The window stays open only after a refusal, so that the extension can be corrected.
    EXPECT_EQ(w->isVisible(), c.message != nullptr) << c.ext;
    ASSERT_EQ(boxes_.shown().size(), c.message ? 1u : 0u) << c.ext;
    if (c.message) {
      EXPECT_EQ(boxes_.shown()[0].text, c.message);
      EXPECT_EQ(boxes_.shown()[0].title, "設定");
    }
  }
}

}  // namespace
}  // namespace vu
