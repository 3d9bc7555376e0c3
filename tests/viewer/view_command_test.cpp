// V in the file manager: which entries open the viewer, which get a
// message, and that the list comes back where it was every time.
#include <QPlainTextEdit>
#include <QTest>

#include <sys/stat.h>

#include "filemanager/ui/entry_list.h"
#include "filemanager/ui/frmNowFiles.h"
#include "state/shared_state.h"
#include "tests/filemanager/file_manager_window.h"
#include "tests/fileops/ui/window_fixture.h"
#include "viewer/text_file.h"
#include "viewer/ui/frmView.h"

namespace vu {
namespace {

using testing::Put;
using testing::WaitUntil;
namespace sfs = std::filesystem;

class ViewCommandTest : public testing::WindowTest {
 protected:
  // The entries are made before the window opens on work_, so its list already holds them. The two
  // sizes lie on either side of the viewer's limit.
  void SetUp() override {
    WindowTest::SetUp();
    Put(work_ + "/fits.txt", std::string(viewer::kMaxViewBytes - 1, 'x'));
    Put(work_ + "/large.txt", std::string(viewer::kMaxViewBytes, 'x'));
    Put(work_ + "/gone.txt", "soon gone");
    mkfifo((work_ + "/pipe").c_str(), 0644);
    w_ = testing::OpenFileManager(work_);
  }
  int Row(const std::string& text) const { return testing::RowOf(*w_, text); }
  std::unique_ptr<frmNowFiles> w_;
};

TEST_F(ViewCommandTest, ViewsFilesTellsWhyNotAndRestoresTheListEveryTime) {
  const struct {
    const char* entry;
    const char* message;  // nullptr: the viewer opens, or nothing for a folder
    bool opens;
  } cases[] = {
      {" <sub>", nullptr, false},
      {"a.txt", nullptr, true},
      {"fits.txt", nullptr, true},
      {"large.txt", "ファイルサイズが大きいので表示できません", false},
      {"gone.txt", "ファイルを開けません", false},
      {"pipe", "ファイルを開けません", false},
  };
  sfs::remove(work_ + "/gone.txt");  // listed, then gone
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Emptied for each case, so the count of one message below covers this key press alone.
    boxes_.Clear();
    const int row = Row(c.entry);
    ASSERT_GE(row, 0);
    w_->List1->setCurrentRow(row);
    std::string shown;
    // Kept as a callable because the viewer is modal: AnswerModal takes the key press together
    // with what to do in the window it opens.
    auto press_v = [&] { QTest::keyClicks(w_->List1, "v"); };
    if (c.opens) {
      AnswerModal(
          [&](QWidget* m) {
            auto* view = qobject_cast<frmView*>(m);
            ASSERT_NE(view, nullptr);
            shown = view->windowTitle().toStdString();
            // The 5 characters are "alpha"; 39999 is the length of fits.txt, kMaxViewBytes - 1.
            // The std::string makes this a comparison of contents, not of pointers.
            EXPECT_EQ(view->Text1->toPlainText().size(), c.entry == std::string("a.txt") ? 5 : 39999);
            QTest::keyClick(view->Text1, Qt::Key_F1);
          },
          press_v);
      // Filled only inside the handler, so it stays empty and fails here if the viewer's title was
      // never read.
      EXPECT_EQ(shown, "表示//" + work_ + "/" + c.entry);
      EXPECT_EQ(Shared().TargetFile, work_ + "/" + c.entry);
    } else {
      press_v();
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    if (c.message) {
      ASSERT_EQ(boxes_.shown().size(), 1u);
      EXPECT_EQ(boxes_.shown()[0].text, c.message);
      EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Critical);
      EXPECT_EQ(boxes_.shown()[0].title, "Vu");
    } else {
      EXPECT_TRUE(boxes_.shown().empty());
    }
    // The list may reappear a little after the key press returns, so its visibility is polled
    // before the row is compared.
    ASSERT_TRUE(WaitUntil([&] { return w_->List1->isVisible(); }));
    EXPECT_EQ(w_->List1->currentRow(), row);
  }
}

TEST_F(ViewCommandTest, ASavedEditShowsInTheListAtOnce) {
  const int row = Row("a.txt");
  w_->List1->setCurrentRow(row);
  // The answer is set before the viewer opens, because the question about saving comes while
  // AnswerModal is still running.
  boxes_.Answer(ui::MsgAnswer::Yes);
  AnswerModal(
      [](QWidget* m) {
        auto* view = qobject_cast<frmView*>(m);
        ASSERT_NE(view, nullptr);
        // Without this the "!" would go in wherever the cursor happens to stand, and the expected
        // "alpha!" depends on it being last.
        view->Text1->moveCursor(QTextCursor::End);
        QTest::keyClicks(view->Text1, "!");
        QTest::keyClick(view->Text1, Qt::Key_F1);
      },
      [&] { QTest::keyClicks(w_->List1, "v"); });
  EXPECT_EQ(testing::Slurp(work_ + "/a.txt"), "alpha!\r\n");
  ASSERT_TRUE(WaitUntil([&] { return w_->List1->isVisible(); }));
  EXPECT_EQ(w_->List1->currentRow(), row);
  // 5 letters, the "!" and CR LF make 8 bytes. The size is taken from the list's entry, so a list
  // not refreshed after the save fails here.
  EXPECT_EQ(w_->CurrentEntry()->size, 8u);
}

}  // namespace
}  // namespace vu
