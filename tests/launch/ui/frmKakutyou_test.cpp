// frmKakutyou: the sorted list of associations, deleting (never the fixed
// entries), adding and editing through frmKakutyouSetting, and its place.
#include "launch/ui/frmKakutyou.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "launch/ui/frmKakutyouSetting.h"
#include "tests/launch/ui/launch_window_fixture.h"
#include "tests/state/placement_wait.h"

namespace vu {
namespace {

using testing::WaitUntil;

// The list starts with four rows: the two fixed entries, TXT and BAK. TXT is stored before BAK, so
// a list in store order would not pass for a sorted one.
class KakutyouTest : public testing::LaunchWindowTest {
 protected:
  void SetUp() override {
    LaunchWindowTest::SetUp();
    Associate("TXT", {"ed %", "view %"}, "テキスト");
    Associate("BAK", {"ed %"}, "控え");
  }
  // Gives each row as "extension comment" in the order shown, so one comparison covers sorting and
  // both columns.
  static std::vector<std::string> Rows(const frmKakutyou& w) {
    std::vector<std::string> rows;
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i) {
      auto* it = w.ListView1->topLevelItem(i);
      rows.push_back(it->text(0).toStdString() + " " + it->text(1).toStdString());
    }
    return rows;
  }
  static void Current(frmKakutyou& w, const char* ext) {
    auto found = w.ListView1->findItems(QString::fromUtf8(ext), Qt::MatchExactly, 0);
    // Guards the found[0] below. A failed ASSERT leaves only this helper, and the calling test
    // goes on with the old current item.
    ASSERT_EQ(found.size(), 1);
    w.ListView1->setCurrentItem(found[0]);
  }
};

TEST_F(KakutyouTest, ListsTheExtensionsSortedWithTheirComments) {
  frmKakutyou w;
  EXPECT_EQ(w.windowTitle().toStdString(), "拡張子関連づけ起動設定");
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"BAK 控え", "EXE 実行ファイル", "HLP ヘルプファイル", "TXT テキスト"}));
  ASSERT_NE(w.ListView1->currentItem(), nullptr);  // Enter and D have an item from the start
}

TEST_F(KakutyouTest, DeleteRefusesTheFixedEntriesAndAsksForTheOthers) {
  frmKakutyou w;
  w.show();
  const std::string before = Section();
  // The cases share one window and run in order: TXT is cancelled first and must still be there
  // for the case that confirms it.
  struct Case {
    const char* ext;
    ui::MsgAnswer answer;
    const char* text;
    bool removed;
  } cases[] = {
      {"EXE", ui::MsgAnswer::Ok, "EXEは削除できません", false},
      {"HLP", ui::MsgAnswer::Ok, "HLPは削除できません", false},
      {"TXT", ui::MsgAnswer::Cancel, "TXTを削除します", false},
      {"TXT", ui::MsgAnswer::Ok, "TXTを削除します", true},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    // The answer has to be set before the key is pressed, because the message box comes up while
    // the key is handled.
    boxes_.Answer(c.answer);
    Current(w, c.ext);
    QTest::keyClicks(w.ListView1, "d");
    // Exactly one box each time: a fixed entry gets the refusal alone, with no question before or
    // after it, and stays even though the answer is Ok.
    ASSERT_EQ(boxes_.shown().size(), 1u) << c.ext;
    EXPECT_EQ(boxes_.shown()[0].text, c.text);
    EXPECT_EQ(boxes_.shown()[0].title, "削除");
    EXPECT_EQ(Rows(w).size(), c.removed ? 3u : 4u) << c.ext;
  }
  EXPECT_EQ(ReadSetting(kAssocSection, "TXT_1", "gone"), "gone");
  EXPECT_EQ(ReadSetting(kAssocSection, "BAK_1", ""), "ed %");
  EXPECT_NE(Section(), before);
  // The list has the focus again after the boxes, so the next key still reaches it.
  EXPECT_EQ(w.focusWidget(), w.ListView1);
}

TEST_F(KakutyouTest, AddTypesANewExtensionIntoTheEditor) {
  frmKakutyou w;
  w.show();
  AnswerModal(
      [](QWidget* m) {
        auto* e = qobject_cast<frmKakutyouSetting*>(m);
        ASSERT_NE(e, nullptr);
        // Adding has to open the editor empty, even though an entry is current in the list.
        EXPECT_EQ(e->Text1->text(), "");
        QTest::keyClicks(e->Text1, "doc");
        e->Text3->setText(QString::fromUtf8("文書"));
        e->Text2[0]->setText("ed %");
        e->Text2[1]->setText("view %");
        QTest::keyClick(e->Text3, Qt::Key_Return);
      },
      [&] { QTest::keyClicks(w.ListView1, "I"); });
  // "doc" comes right after BAK, so sorting ignores case; by character code lower case would put
  // it behind TXT. The list is also refreshed without reopening the window.
  EXPECT_EQ(Rows(w)[1], "doc 文書");
  EXPECT_EQ(ReadSetting(kAssocSection, "doc_2", ""), "view %");
  // The fallback "none" is not returned, so the key exists: unused commands are stored as empty
  // values.
  EXPECT_EQ(ReadSetting(kAssocSection, "doc_5", "none"), "");
}

TEST_F(KakutyouTest, EnterEditsTheItemMadeCurrentWithTheArrowKeys) {
  frmKakutyou w;
  w.show();
  // From BAK in row 0, three steps down pass EXE and HLP and stop at TXT in row 3.
  w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
  QTest::keyClick(w.ListView1, Qt::Key_Down);
  QTest::keyClick(w.ListView1, Qt::Key_Down);
  QTest::keyClick(w.ListView1, Qt::Key_Down);
  std::string shown;
  AnswerModal(
      [&](QWidget* m) {
        auto* e = qobject_cast<frmKakutyouSetting*>(m);
        shown = e->Text1->text().toStdString() + " " + e->Text2[1]->text().toStdString();
        // Closes the editor without saving; left open, it would keep the Enter key press from
        // returning.
        e->reject();
      },
      [&] { QTest::keyClick(w.ListView1, Qt::Key_Return); });
  EXPECT_EQ(shown, "TXT view %");
}

TEST_F(KakutyouTest, AddWithEveryRowInUseSaysSoAndOpensNothing) {
  // Four rows are taken already, EXE, HLP, TXT and BAK, so 297 more fill all 301.
  for (int i = 0; i < kAssocRows - 4; ++i) {
    char ext[4];
    std::snprintf(ext, sizeof ext, "%03d", i);
    WriteSetting(kAssocSection, ext, "");
  }
  LoadAssocTable();
  frmKakutyou w;
  w.show();
  w.Command2->click();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "これ以上登録できません");
  EXPECT_EQ(boxes_.shown()[0].title, "追加");
  // The limit is checked before the editor is created: the message is all that appears.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(KakutyouTest, KeepsItsPositionAndEscCloses) {
  WriteSetting("frmKakutyou", "Left", "1500");
  WriteSetting("frmKakutyou", "Top", "750");
  frmKakutyou w;
  // Positions are stored at 15 units to a pixel: 1500 / 15 = 100 and 750 / 15 = 50.
  EXPECT_EQ(w.pos(), QPoint(100, 50));
  w.show();
  ASSERT_TRUE(testing::WaitForPlacement(&w));
  // Moved only once the first placement has settled, so that what gets stored on closing is this
  // position.
  w.move(200, 120);
  QTest::keyClick(w.ListView1, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  settings::Entries placement = *ReadSectionEntries("frmKakutyou");
  // The same scale on the way back: 200 * 15 = 3000 and 120 * 15 = 1800. Only the position is
  // kept, with no keys for the size.
  EXPECT_EQ(placement, (settings::Entries{{"Left", "3000"}, {"Top", "1800"}}));
}

}  // namespace
}  // namespace vu
