// The disk pop-up commands and the prompt: renaming and deleting a disk from
// the catalog window's menu, and frmWhat's answers.
#include "catalog/ui/frmMenus.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "catalog/ui/frmWhat.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

// Runs the rename and delete commands on the disk named in Shared().PopupDisk and looks at the
// folders, the index and the catalog window afterwards. The commands ask their questions while
// they run, so each answer is arranged beforehand: Prompt() queues one for frmWhat, and boxes_
// holds the one for a message box. What the prompt showed is copied into members, to be checked
// once the command has returned. The last test calls the prompt directly, without a disk.
class DiskMenu : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    WriteSampleDisk(data_);  // "DOSツール" (FD) and "EMPTY" (CD)
    main_ = ShowMain();
  }
  // Answers the prompt with `text`, by "決定" or by "キャンセル".
  void Prompt(const char* text, bool ok = true) {
    // Captured by value because Prompt() returns before the timer fires; the text behind the
    // pointer must still exist then, as a literal does.
    AnswerModal<frmWhat>([this, text, ok](frmWhat* w) {
      prompt_caption_ = w->windowTitle();
      prompt_question_ = w->Label1->text();
      prompt_initial_ = w->Text1->text();
      w->Text1->setText(QString::fromUtf8(text));
      (ok ? w->Command1 : w->Command2)->click();
    });
  }
  QStringList Genres() const {
    QStringList out;
    for (int i = 0; i < main_->Combo1->count(); ++i) out << main_->Combo1->itemText(i);
    return out;
  }

  Main* main_ = nullptr;
  QString prompt_caption_, prompt_question_, prompt_initial_;
};

TEST_F(DiskMenu, RenameAsksWithTheOldNameAndRefreshesTheWindow) {
  Shared().PopupDisk = "EMPTY";
  Prompt("ＣＤ１");
  frmMenus::Instance()->TitleChangeCommand();
  EXPECT_EQ(prompt_caption_, "ディスク名変更");
  EXPECT_EQ(prompt_question_, "ディスク名を入力してください。");
  EXPECT_EQ(prompt_initial_, "EMPTY");
  EXPECT_TRUE(boxes_.shown().empty());
  // The full-width "ＣＤ１" that was typed is stored as the half-width "CD1", both as the folder and
  // as the row.
  EXPECT_TRUE(sfs::is_directory(data_ / "CD1"));
  EXPECT_FALSE(sfs::exists(data_ / "EMPTY"));
  EXPECT_GE(main_->RowOf("CD1"), 0);
  // RowOf gives -1 for a name that is not listed.
  EXPECT_EQ(main_->RowOf("EMPTY"), -1);
}

TEST_F(DiskMenu, RenameRefusalsAndCancelChangeNothing) {
  const std::string before = Index();
  Shared().PopupDisk = "EMPTY";
  Prompt("");
  frmMenus::Instance()->TitleChangeCommand();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "変更を中止しました");
  EXPECT_EQ(boxes_.shown()[0].title, "注意");

  boxes_.Clear();
  Prompt("A:B");
  frmMenus::Instance()->TitleChangeCommand();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].title, "警告");

  boxes_.Clear();
  Prompt("OTHER", /*ok=*/false);  // キャンセル: the old name comes back, nothing to do
  frmMenus::Instance()->TitleChangeCommand();
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(Shared().PromptResult, "EMPTY");
  // One comparison covers all three attempts: the empty name, the name with a colon and the
  // cancelled prompt.
  EXPECT_EQ(Index(), before);
  EXPECT_TRUE(sfs::is_directory(data_ / "EMPTY"));
}

TEST_F(DiskMenu, DeleteAsksThenRemovesTheDiskAndItsGenre) {
  Shared().PopupDisk = "EMPTY";
  // Answering No first shows that the question alone deletes nothing; disk and genre are still
  // there for the second run.
  boxes_.Answer(ui::MsgAnswer::No);
  frmMenus::Instance()->TitleDeleteCommand();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "EMPTY\r　が削除されます。\r削除してもいいですか？");
  EXPECT_EQ(boxes_.shown()[0].title, "タイトル削除");
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Exclamation);
  EXPECT_TRUE(sfs::exists(data_ / "EMPTY"));
  EXPECT_TRUE(Genres().contains("CD"));

  boxes_.Answer(ui::MsgAnswer::Yes);
  frmMenus::Instance()->TitleDeleteCommand();
  EXPECT_FALSE(sfs::exists(data_ / "EMPTY"));
  // "EMPTY" was the only disk of genre "CD", so the genre goes with it. The entry for all genres
  // and "FD" remain, and the first is selected.
  EXPECT_EQ(Genres(), (QStringList{"<<すべて>>", "FD"}));
  EXPECT_EQ(main_->Combo1->currentIndex(), 0);
  EXPECT_EQ(main_->RowOf("EMPTY"), -1);
}

TEST(Prompt, EnterTakesTheTextAndTheDesignCaptionIsABlank) {
  // Queued first, because ShowPrompt returns only after the prompt has been answered.
  QTimer::singleShot(0, [] {
    auto* w = qobject_cast<frmWhat*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), " ");
    w->Text1->setText("typed");
    QTest::keyClick(w->Text1, Qt::Key_Return);
  });
  ShowPrompt("挿入するファイル名を入力してください。", "", "");
  EXPECT_EQ(Shared().PromptResult, "typed");
}

}  // namespace
}  // namespace vu::catalog_ui_test
