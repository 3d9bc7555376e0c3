// frmToCopy driven from the keyboard: the highlight, Enter as OK, the keys
// of Dir1, ディレクトリ作成(K), the notice box, progress and 中止.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <thread>

#include "fileops/ui/frmFileProgress.h"
#include "fileops/ui/frmToCopy.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/file_list_box.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using testing::WaitUntil;
using namespace vu::fileops::testing;

class ToCopyTest : public testing::WindowTest {
 protected:
  void Open(std::vector<std::string> names) {
    Shared().SelectedNames = std::move(names);
    w_ = std::make_unique<frmToCopy>();
    w_->Load('D', work_);
    w_->show();
    QApplication::processEvents();
  }
  void KeyInDir(Qt::Key k) { QTest::keyClick(w_->Dir1, k); }
  void TypeInDir(const char* s) { QTest::keyClicks(w_->Dir1, s); }
  // Moves the highlight onto the row of `path`.
  void Highlight(const std::string& path) { ASSERT_TRUE(WindowTest::Highlight(w_->Dir1, path)) << path; }
  std::unique_ptr<frmToCopy> w_;
};

TEST_F(ToCopyTest, OpensOnTheListedDirectoryAndEnterCopiesIntoTheHighlightedOne) {
  Open({"a.txt", " <sub>"});
  EXPECT_EQ(w_->windowTitle().toStdString(), "コピー先");
  EXPECT_EQ(w_->Dir1->path(), work_);
  EXPECT_EQ(w_->Drive1->drive(), 'D');
  EXPECT_EQ(w_->focusWidget(), w_->Dir1);
  Highlight(disk_ + "/work/sub");
  EXPECT_EQ(w_->File1->count(), 1);  // the file list follows the highlight
  KeyInDir(Qt::Key_Up);
  KeyInDir(Qt::Key_Up);  // onto the disk's root row, not opened
  EXPECT_EQ(w_->Dir1->path(), work_);
  std::string target = w_->Dir1->highlightedPath();
  EXPECT_EQ(target, disk_);
  sfs::create_directories(disk_ + "/to");
  Highlight(disk_ + "/work");
  KeyInDir(Qt::Key_Backspace);  // opens the parent
  EXPECT_EQ(w_->Dir1->path(), disk_);
  Highlight(disk_ + "/other");
  KeyInDir(Qt::Key_Return);  // OK, not the list's own Enter
  EXPECT_EQ(w_->result(), QDialog::Accepted);
  EXPECT_EQ(Slurp(disk_ + "/other/a.txt"), "alpha");
  EXPECT_EQ(Slurp(disk_ + "/other/sub/inner.txt"), "inner");
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ToCopyTest, EscapeAndTheCloseBoxCancelAndCopyNothing) {
  Open({"a.txt"});
  KeyInDir(Qt::Key_Escape);
  EXPECT_EQ(w_->result(), QDialog::Rejected);
  EXPECT_FALSE(w_->isVisible());
  Open({"a.txt"});
  w_->close();
  EXPECT_EQ(w_->result(), QDialog::Rejected);
  EXPECT_FALSE(sfs::exists(disk_ + "/a.txt"));
}

TEST_F(ToCopyTest, SpaceAndArrowsOpenDigitsChangeDrivesKMakesAFolderInTheOpenDirectory) {
  Open({"a.txt"});
  Highlight(work_ + "/sub");
  TypeInDir(" ");
  EXPECT_EQ(w_->Dir1->path(), work_ + "/sub");
  KeyInDir(Qt::Key_Backspace);
  Highlight(work_ + "/sub");
  KeyInDir(Qt::Key_Right);
  EXPECT_EQ(w_->Dir1->path(), work_ + "/sub");
  KeyInDir(Qt::Key_Backspace);
  TypeInDir("9");  // I: does not exist: nothing changes
  EXPECT_EQ(w_->Drive1->drive(), 'D');
  Highlight(work_ + "/sub");
  AnswerModal(
      [](QWidget* m) {
        EXPECT_EQ(m->objectName(), "frmMakeDir");
        auto* text = m->findChild<QLineEdit*>("Text1");
        EXPECT_EQ(m->focusWidget(), text);
        QTest::keyClicks(text, "made");
        QTest::keyClick(text, Qt::Key_Return);
      },
      [&] { TypeInDir("k"); });
  EXPECT_EQ(Shared().NewDirParent, work_ + "/");
  EXPECT_TRUE(sfs::is_directory(work_ + "/made"));  // in the open one, not the highlighted one
  EXPECT_TRUE(WaitUntil([&] { return w_->Dir1->isVisible() && w_->focusWidget() == w_->Dir1; }));
  EXPECT_TRUE(WindowTest::Highlight(w_->Dir1, work_ + "/made"));  // the list was read again
  TypeInDir("3");  // C: is "/"
  EXPECT_EQ(w_->Drive1->drive(), 'C');
}

TEST_F(ToCopyTest, ACopyIntoItselfEndsWithOneBox) {
  Open({" <sub>", "a.txt"});
  Highlight(work_ + "/sub");
  KeyInDir(Qt::Key_Return);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "「sub」はそれ自身の中へコピーできません");
  EXPECT_EQ(boxes_.shown()[0].title, "Vu");
  EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Exclamation);
  EXPECT_EQ(Slurp(work_ + "/sub/a.txt"), "alpha");  // the next entry was copied
}

// Copies slowly, so the progress window has time to appear.
class SlowFs : public fileops::testing::FaultFs {
 public:
  E CopyStep(fs::FileCopy& c, std::uint64_t m, bool& d) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return FaultFs::CopyStep(c, m, d);
  }
};

TEST_F(ToCopyTest, ABigCopyShowsProgressAndEscapeStopsItWithoutAPartialFile) {
  Put(work_ + "/big", std::string(64 << 20, 'b'));
  SlowFs slow;
  fileops::SetCommandFs(&slow);
  SetProgressDelayMs(0);
  Open({"big"});
  Highlight(disk_);
  bool saw_progress = false;
  QTimer::singleShot(150, [&] {
    auto* p = w_->findChild<frmFileProgress*>();
    saw_progress = p && p->isVisible() && p->Label1->text() == QString::fromUtf8("コピー中") &&
                   p->Command1->text() == QString::fromUtf8("中止/ESC");
    QTest::keyClick(w_->Dir1, Qt::Key_Down);  // ignored while the job runs
    QTest::keyClick(w_->Dir1, Qt::Key_Escape);
  });
  KeyInDir(Qt::Key_Return);
  fileops::SetCommandFs(nullptr);
  SetProgressDelayMs(500);
  EXPECT_TRUE(saw_progress);
  EXPECT_EQ(w_->result(), QDialog::Accepted);  // 中止 closes the picker
  for (const auto& e : sfs::directory_iterator(disk_))  // no partial file, no temporary name
    EXPECT_TRUE(e.path().filename() == "work" || e.path().filename() == "other") << e.path();
  EXPECT_EQ(w_->findChild<frmFileProgress*>(), nullptr);
}

}  // namespace
}  // namespace vu
