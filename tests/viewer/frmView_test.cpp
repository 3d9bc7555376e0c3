// The viewer window driven as a user drives it: the questions on closing,
// what reaches the file, the maximize toggle and what the window keeps.
#include "viewer/ui/frmView.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "platform/settings/settings_store.h"
#include "platform/ui/choosers.h"
#include "platform/ui/message_box.h"
#include "tests/fileops/tree_fixture.h"
#include "tests/platform/temp_settings.h"
#include "tests/state/placement_wait.h"

namespace vu {
namespace {

using fileops::testing::Put;
using fileops::testing::Slurp;
using fileops::testing::TempDir;
using ui::MsgAnswer;

// There is no line end after the last line. That is why the cases that save expect "\r\n" behind
// the typed "!" as well.
constexpr const char kCp932[] = "\x93\xfa\x96\x7b\r\nline two";  // 日本 / line two

// The state and geometry a window has when it is first shown.
struct FirstShow : QObject {
  // An event filter sees the event before the window itself does, so what is recorded is not yet
  // touched by the window's own handling of Show.
  explicit FirstShow(QWidget* w) : window(w) { w->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    // Later shows are ignored, or maximizing after the first one could overwrite the values the
    // test wants.
    if (o == window && e->type() == QEvent::Show && !seen) {
      seen = true;
      state = window->windowState();
      geometry = window->geometry();
    }
    return false;
  }
  QWidget* window;
  bool seen = false;
  Qt::WindowStates state;
  QRect geometry;
};

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "memo.txt";
    Put(path_, kCp932);
  }
  // Opens path_ as it is on disk now. Settings and file contents a test relies on must be written
  // before this call, and the window has its final place when it returns.
  std::unique_ptr<frmView> Open() {
    viewer::TextFile file;
    EXPECT_EQ(viewer::LoadTextFile(path_, file), viewer::LoadStatus::Ok);
    auto v = std::make_unique<frmView>(path_, std::move(file));
    v->Load();
    v->show();
    v->Text1->setFocus();
    EXPECT_TRUE(testing::WaitForPlacement(v.get()));
    return v;
  }
  // The cursor is moved first because a freshly loaded text has it at the start. An empty string
  // sends no key at all, which the "unchanged" case uses.
  static void Type(frmView& v, const char* text) {
    v.Text1->moveCursor(QTextCursor::End);
    QTest::keyClicks(v.Text1, text);
  }
  // Keys go to the text field and not to the window, so F1 and F2 have to work while the user is
  // typing.
  static void Key(frmView& v, Qt::Key key) { QTest::keyClick(v.Text1, key); }
  // The texts come in the order the boxes were shown, so comparing the list checks number, order
  // and wording at once.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : boxes_.shown()) t.push_back(r.text);
    return t;
  }

  testing::TempSettings settings_;
  ui::MsgRecorder boxes_;
  TempDir dir_;
  std::string path_;
};

TEST_F(ViewerTest, ShowsTheFileUnderItsPathAndFillsTheClientArea) {
  auto v = Open();
  EXPECT_EQ(v->windowTitle().toStdString(), "表示//" + path_);
  EXPECT_EQ(v->Text1->toPlainText().toStdString(), "日本\nline two");
  EXPECT_EQ(v->pppMaxWindow->text().toStdString(), "最大化(F2)");
  v->resize(500, 300);
  // Lets the resize reach the layout before the geometry is read.
  QApplication::processEvents();
  const QRect box = v->Text1->geometry();
  // QRect's bottom() is the last row inside the rectangle, hence the + 1 here and the - 1 below: a
  // window 300 high ends at row 299.
  EXPECT_EQ(box.top(), v->menuBar->geometry().bottom() + 1);
  EXPECT_EQ(box.left(), 0);
  EXPECT_EQ(box.width(), v->width());
  EXPECT_EQ(box.bottom(), v->height() - 1);
}

TEST_F(ViewerTest, ClosingAsksOnlyAfterAChangeAndWritesOnYes) {
  const struct {
    const char* name;
    const char* typed;
    MsgAnswer answer;
    bool use_close_box;
    std::vector<std::string> asked;
    std::string bytes;
  } cases[] = {
      {"unchanged", "", MsgAnswer::No, false, {}, kCp932},
      {"changed, no", "!", MsgAnswer::No, false, {"上書きしますか？"}, kCp932},
      {"changed, yes", "!", MsgAnswer::Yes, false, {"上書きしますか？"}, std::string(kCp932) + "!\r\n"},
      {"close box, yes", "!", MsgAnswer::Yes, true, {"上書きしますか？"}, std::string(kCp932) + "!\r\n"},
      {"close box, no", "!", MsgAnswer::No, true, {"上書きしますか？"}, kCp932},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case answered with Yes leaves changed bytes and recorded boxes behind, so both are reset
    // before the next window opens.
    Put(path_, kCp932);
    boxes_.Clear();
    auto v = Open();
    Type(*v, c.typed);
    // The answer is queued ahead because the question comes up while the close is still being
    // handled. In the unchanged case none is queued, and a box shown all the same would fail the
    // comparison of texts.
    if (!c.asked.empty()) boxes_.Answer(c.answer);
    if (c.use_close_box) {
      // The close box and F1 are two ways out that must ask the same question and save alike.
      v->close();
    } else {
      Key(*v, Qt::Key_F1);
    }
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(Texts(), c.asked);
    if (!boxes_.shown().empty()) {
      EXPECT_EQ(boxes_.shown()[0].title, "Vu");
      EXPECT_EQ(boxes_.shown()[0].buttons, ui::MsgButtons::YesNo);
    }
    EXPECT_EQ(Slurp(path_), c.bytes);
  }
}

TEST_F(ViewerTest, ASaveThatCannotGoThroughKeepsTheWindowAndTheText) {
  const struct {
    const char* name;
    const char* pasted;  // after a typed "!"
    // Runs after the window has loaded the file, so the save meets a state that differs from the
    // one it read.
    std::function<void()> before_close;
    // The first Yes starts the save and a following No turns it down. The read-only case has one
    // answer for two boxes, since its second box only reports.
    std::vector<MsgAnswer> answers;
    std::vector<std::string> asked;
    std::string bytes;  // the file after the attempt
  } cases[] = {
      {"read-only", "", [&] { chmod(path_.c_str(), 0444); }, {MsgAnswer::Yes},
       {"上書きしますか？", "保存できませんでした\r書き込みが許可されていません"}, kCp932},
      {"changed elsewhere, no", "", [&] { Put(path_, "theirs"); }, {MsgAnswer::Yes, MsgAnswer::No},
       {"上書きしますか？", "ファイルが他で変更されています。上書きしますか？"}, "theirs"},
      {"a character the code page lacks, no", "한", [] {}, {MsgAnswer::Yes, MsgAnswer::No},
       {"上書きしますか？", "Shift_JISで書けない文字は「?」になります。上書きしますか？"}, kCp932},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The read-only case leaves mode 0444, under which an ordinary user could not rewrite the file
    // on the next line.
    chmod(path_.c_str(), 0644);
    Put(path_, kCp932);
    boxes_.Clear();
    auto v = Open();
    Type(*v, "!");
    v->Text1->insertPlainText(QString::fromUtf8(c.pasted));
    c.before_close();
    for (auto a : c.answers) boxes_.Answer(a);
    Key(*v, Qt::Key_F1);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(Texts(), c.asked);
    // The edited text still holds the character that Shift_JIS lacks: the "?" is only for the
    // file, and a declined save must not put it into the window.
    EXPECT_EQ(v->EditedText(), std::string("日本\nline two!") + c.pasted);
    EXPECT_EQ(Slurp(path_), c.bytes);
  }
  // The recorder is cleared in each round, so this looks at the first question of the last case.
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::None);
}

TEST_F(ViewerTest, YesToEveryQuestionWritesTheChangedTextWithQuestionMarks) {
  auto v = Open();
  Type(*v, "!");
  v->Text1->insertPlainText("한");
  Put(path_, "theirs");
  // One Yes each for the plain overwrite question, the file changed elsewhere and the character
  // that cannot be written.
  for (int i = 0; i < 3; ++i) boxes_.Answer(MsgAnswer::Yes);
  Key(*v, Qt::Key_F1);
  EXPECT_FALSE(v->isVisible());
  EXPECT_EQ(boxes_.shown().size(), 3u);
  // The other program's "theirs" is replaced as a whole, and the Hangul character arrives as "?"
  // behind the typed "!".
  EXPECT_EQ(Slurp(path_), std::string(kCp932) + "!?\r\n");
}

TEST_F(ViewerTest, BytesValidInNoEncodingAreShownReadOnlyAndNeverWritten) {
  // 0x82 starts a two-byte character in Shift_JIS but 0x20 cannot be its second byte, and 0xFF
  // never occurs in UTF-8.
  Put(path_, "ab\x82\x20\xff\r\n");
  auto v = Open();
  EXPECT_TRUE(v->Text1->isReadOnly());
  // A read-only field ignores the key, so the text stays unchanged and F1 closes without a
  // question.
  Type(*v, "x");
  Key(*v, Qt::Key_F1);
  EXPECT_FALSE(v->isVisible());
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(Slurp(path_), "ab\x82\x20\xff\r\n");
}

TEST_F(ViewerTest, EscDoesNotClose) {
  auto v = Open();
  Type(*v, "!");
  Key(*v, Qt::Key_Escape);
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ViewerTest, F2TogglesMaximizedAndAMaximizedCloseKeepsTheNormalPlacement) {
  // Positions are stored at 15 units to a pixel, so 1500 stands for pixel 100.
  WriteSetting("frmView", "Left", "1500");
  WriteSetting("frmView", "Top", "1500");
  auto v = Open();
  Key(*v, Qt::Key_F2);
  EXPECT_TRUE(v->isMaximized());
  EXPECT_EQ(v->pppMaxWindow->text().toStdString(), "元ｻｲｽﾞ(F2)");
  Key(*v, Qt::Key_F2);
  EXPECT_FALSE(v->isMaximized());
  EXPECT_EQ(v->pppMaxWindow->text().toStdString(), "最大化(F2)");
  // Maximizes again through the menu action, so that the F1 below closes a maximized window and
  // State becomes 2.
  v->pppMaxWindow->trigger();
  Key(*v, Qt::Key_F1);
  EXPECT_EQ(ReadSetting("frmView", "State", ""), "2");
  EXPECT_EQ(ReadSetting("frmView", "Left", ""), "1500");
  EXPECT_EQ(ReadSetting("frmView", "Height", ""), "");  // never written while maximized

  auto again = Open();
  EXPECT_TRUE(again->isMaximized());
  EXPECT_EQ(again->pppMaxWindow->text().toStdString(), "元ｻｲｽﾞ(F2)");
  // Back to normal before the geometry is set, because only a window closed in its normal state
  // stores its placement.
  Key(*again, Qt::Key_F2);
  again->setGeometry(200, 130, 420, 260);
  Key(*again, Qt::Key_F1);
  EXPECT_EQ(ReadSetting("frmView", "State", ""), "0");

  auto normal = Open();  // closed normal: the placement it had comes back
  EXPECT_FALSE(normal->isMaximized());
  EXPECT_EQ(normal->geometry(), QRect(200, 130, 420, 260));
}

TEST_F(ViewerTest, OpeningAndClosingUnderAFrameKeepsThePlacement) {
  WriteSetting("frmView", "Left", "1500");
  WriteSetting("frmView", "Top", "1500");
  // One round could hide a small drift. If the shift were stored, Left would grow by 5 * 15 = 75
  // in each round.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Open() is not used here because the move has to come right after show, before the placement
    // has settled.
    viewer::TextFile file;
    ASSERT_EQ(viewer::LoadTextFile(path_, file), viewer::LoadStatus::Ok);
    frmView v(path_, std::move(file));
    v.Load();
    v.show();
    // A window manager that puts the frame where the window was asked to
    // be: the window reports itself lower and to the right.
    v.move(v.x() + 5, v.y() + 19);
    // Closes only after twice the settle time. By then the shift must count as the frame's doing
    // and not as a move by the user, or it would be stored.
    QTest::qWait(2 * WindowPlacer::kSettleMs);
    Key(v, Qt::Key_F1);
    EXPECT_EQ(ReadSetting("frmView", "Left", ""), "1500");
    EXPECT_EQ(ReadSetting("frmView", "Top", ""), "1500");
  }
}

TEST_F(ViewerTest, AMaximizedStartGoesBackToTheRememberedNormalPlacement) {
  WriteSetting("frmView", "Left", "1500");
  WriteSetting("frmView", "Top", "1200");
  WriteSetting("frmView", "Height", "3000");
  WriteSetting("frmView", "Width", "6000");
  WriteSetting("frmView", "State", "2");
  // The window manager learns the normal placement only from a window
  // mapped at it: the window is shown normal first and maximized after.
  viewer::TextFile file;
  // The window is built by hand because Open() shows it before a filter could be installed.
  ASSERT_EQ(viewer::LoadTextFile(path_, file), viewer::LoadStatus::Ok);
  auto v = std::make_unique<frmView>(path_, std::move(file));
  v->Load();
  FirstShow first(v.get());
  v->show();
  EXPECT_TRUE(first.seen);
  EXPECT_FALSE(first.state & Qt::WindowMaximized);
  // The stored values divided by 15: 1500, 1200, 6000 and 3000 give 100, 80, 400 and 200.
  EXPECT_EQ(first.geometry, QRect(100, 80, 400, 200));
  EXPECT_TRUE(testing::WaitForPlacement(v.get()));
  // Maximizing follows the first show, so it is waited for and not checked at once.
  EXPECT_TRUE(testing::WaitUntil([&] { return v->isMaximized(); }));
  EXPECT_EQ(v->pppMaxWindow->text().toStdString(), "元ｻｲｽﾞ(F2)");
  Key(*v, Qt::Key_F2);
  EXPECT_FALSE(v->isMaximized());
  EXPECT_EQ(v->pppMaxWindow->text().toStdString(), "最大化(F2)");
  // The window manager may apply the old geometry some time after the state has changed, so this
  // is polled too.
  EXPECT_TRUE(testing::WaitUntil([&] { return v->geometry() == QRect(100, 80, 400, 200); }))
      << v->geometry().x() << "," << v->geometry().y() << " " << v->geometry().width();
  Key(*v, Qt::Key_F1);
  EXPECT_EQ(ReadSetting("frmView", "State", ""), "0");
  // 400 pixels * 15 is 6000 again: the trip through the maximized state must not change the stored
  // size.
  EXPECT_EQ(ReadSetting("frmView", "Width", ""), "6000");
  EXPECT_EQ(ReadSetting("frmView", "Top", ""), "1200");
}

TEST_F(ViewerTest, AStoredMinimizedStateOpensNormal) {
  // State is 0 for normal, 1 for minimized and 2 for maximized. A window that came up minimized
  // could be overlooked, so 1 opens as normal.
  WriteSetting("frmView", "State", "1");
  auto v = Open();
  EXPECT_FALSE(v->isMinimized());
  EXPECT_FALSE(v->isMaximized());
}

TEST_F(ViewerTest, TheChosenFontIsStoredAndUsedNextTime) {
  ui::ChooserRecorder choosers;
  auto v = Open();
  QFont big = v->Text1->font();
  big.setPointSizeF(15);
  big.setBold(true);
  // Queued before the action is triggered, since the chooser is answered during the trigger call.
  // The empty color matches a request that asks for a font alone.
  choosers.AnswerFont(ui::FontChoice{big, std::nullopt});
  v->ppFontChange->trigger();
  ASSERT_EQ(choosers.font_requests().size(), 1u);
  EXPECT_FALSE(choosers.font_requests()[0].color.has_value());
  EXPECT_EQ(ReadSetting("frmView", "FontSizeT", ""), "15");
  EXPECT_EQ(ReadSetting("frmView", "FontBoldT", ""), "True");
  Key(*v, Qt::Key_F1);

  // A second window can know the font only from the settings, so this checks reading as well as
  // writing.
  auto again = Open();
  EXPECT_DOUBLE_EQ(again->Text1->font().pointSizeF(), 15);
  EXPECT_TRUE(again->Text1->font().bold());
}

}  // namespace
}  // namespace vu
