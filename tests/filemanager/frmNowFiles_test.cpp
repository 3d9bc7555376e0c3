// The file manager window driven from the keyboard and the mouse, on the
// offscreen platform, over a fixture tree bound to drive letter D:.
#include "filemanager/ui/frmNowFiles.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <filesystem>
#include <fstream>

#include "archive/archiver.h"
#include "filemanager/ui/entry_list.h"
#include "platform/drives/drives.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/fonts.h"
#include "state/shared_state.h"
#include "tests/filemanager/file_manager_window.h"
#include "tests/platform/temp_settings.h"
#include "tests/qt_wait.h"

namespace vu {
namespace {

namespace sfs = std::filesystem;
using testing::WaitUntil;

// The stream is a temporary that closes at the end of the statement, so the full size is on disk
// before the window reads the directory.
void WriteFile(const sfs::path& p, size_t size) {
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

// Gives each test a small tree bound to drive D: and a window opened on its work directory. The
// file sizes are all different, so that a label or a total tells which entries it was made from.
class FileManagerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared state outlives a single test, so marks, totals and directories of the test before
    // are cleared first.
    ResetShared();
    root_ = temp_.dir() + "/disk";
    // disk/            (drive D:)
    //   top.txt 10
    //   work/          (the working directory)
    //     a.txt 100, b.txt 200, c.txt 300, .hidden 5, sub/
    //     sub/inner.txt
    sfs::create_directories(root_ + "/work/sub");
    WriteFile(root_ + "/top.txt", 10);
    WriteFile(root_ + "/work/a.txt", 100);
    WriteFile(root_ + "/work/b.txt", 200);
    WriteFile(root_ + "/work/c.txt", 300);
    WriteFile(root_ + "/work/.hidden", 5);
    WriteFile(root_ + "/work/sub/inner.txt", 1);
    // The order matters: the setting is written, the drive table reads it again, and only then is
    // the window opened, so that it finds its directory on D:.
    WriteSetting("Drives", "D", root_);
    drives::DriveTable::Reload();
    w_ = testing::OpenFileManager(root_ + "/work");
  }

  std::vector<std::string> Entries() const { return testing::ListedEntries(*w_); }
  // Type sends a character as text, for the command letters and digits; Key sends keys that have
  // no character, such as the arrows.
  void Type(QChar c) { QTest::keyClicks(w_->List1, QString(c)); }
  void Key(Qt::Key k) { QTest::keyClick(w_->List1, k); }
  int Row(const std::string& text) const { return testing::RowOf(*w_, text); }
  std::string Label(QLabel* l) const { return l->text().toStdString(); }

  // Members are destroyed in reverse order, so the window goes before the temporary directory it
  // is listing. Keep temp_ ahead of w_.
  testing::TempSettings temp_;
  std::string root_;
  std::unique_ptr<frmNowFiles> w_;
};

TEST_F(FileManagerWindow, ListsParentDirectoriesFilesAndHiddenButNoDot) {
  EXPECT_EQ(Entries(), (std::vector<std::string>{" <..>", " <sub>", ".hidden", "a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(w_->Text1->text().toStdString(), root_ + "/work");
  EXPECT_EQ(Label(w_->Label11), "0");
  EXPECT_EQ(Label(w_->Label12), "0.0KBytes");
  EXPECT_EQ(w_->Drive1->drive(), 'D');
  EXPECT_NE(Label(w_->Label7), "");
}

TEST_F(FileManagerWindow, IsTheWindowOfTheArchiverCalls) {
  EXPECT_EQ(ArchiverWindow(), static_cast<void*>(w_.get()));
}

// The mark takes effect at once, but the step down is waited for, as it may come through the event
// loop. After the wait Up leads from b.txt back to a.txt, so the second Space hits the same entry.
TEST_F(FileManagerWindow, SpaceCountsTheMarkAndMovesDownAndTheParentChangesNothing) {
  w_->List1->setCurrentRow(Row("a.txt"));
  Key(Qt::Key_Space);
  EXPECT_EQ(Label(w_->Label11), "1");
  // 100 / 1024 = 0.098, shown as 0.1.
  EXPECT_EQ(Label(w_->Label12), "0.1KBytes");
  EXPECT_TRUE(WaitUntil([&] { return w_->List1->currentRow() == Row("b.txt"); }));
  Key(Qt::Key_Up);
  Key(Qt::Key_Space);  // unmarks a.txt again
  EXPECT_EQ(Label(w_->Label11), "0");
  EXPECT_EQ(Shared().SelectedBytes, 0);
  EXPECT_TRUE(WaitUntil([&] { return w_->List1->currentRow() == Row("b.txt"); }));
  w_->List1->setCurrentRow(0);
  Key(Qt::Key_Space);
  // The parent does take a mark on its row; it is only left out of the count.
  EXPECT_TRUE(w_->List1->isMarked(0));
  EXPECT_EQ(Label(w_->Label11), "0");
  EXPECT_TRUE(WaitUntil([&] { return w_->List1->currentRow() == 1; })) << w_->List1->currentRow();
}

TEST_F(FileManagerWindow, CurrentEntryShowsSizeAndDateDirectoryOnlyBytes) {
  w_->List1->setCurrentRow(Row("c.txt"));
  EXPECT_EQ(Label(w_->Label1), "300Bytes");
  EXPECT_FALSE(Label(w_->Label2).empty());
  w_->List1->setCurrentRow(Row(" <sub>"));
  // A directory has no size to show, so the unit stands without a number.
  EXPECT_EQ(Label(w_->Label1), "Bytes");
  w_->List1->setCurrentRow(0);  // " <..>": the labels keep what they showed
  EXPECT_EQ(Label(w_->Label1), "Bytes");
}

TEST_F(FileManagerWindow, HomeSelectsAllThenNone) {
  Key(Qt::Key_Home);
  EXPECT_EQ(Label(w_->Label11), "6");  // " <..>" and the subdirectory count
  // 5 + 100 + 200 + 300 = 605; the parent and the directory add no bytes.
  EXPECT_EQ(Shared().SelectedBytes, 605);
  EXPECT_EQ(w_->List1->markedRows().size(), 6u);
  Key(Qt::Key_Home);
  EXPECT_EQ(Label(w_->Label11), "0");
  EXPECT_TRUE(w_->List1->markedRows().empty());
}

TEST_F(FileManagerWindow, ClickTogglesMarkAndCounts) {
  // The rectangle is in the viewport's coordinates, so the clicks must go to the viewport and not
  // to the list widget itself.
  QRect r = w_->List1->visualRect(w_->List1->entryModel()->index(Row("b.txt")));
  QTest::mouseClick(w_->List1->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(Label(w_->Label11), "1");
  EXPECT_EQ(Shared().SelectedBytes, 200);
  QTest::mouseClick(w_->List1->viewport(), Qt::RightButton, {}, r.center());
  // If the right button toggled as well, the count would fall back to 0.
  EXPECT_EQ(Label(w_->Label11), "1");
}

// Walks down and up the tree by each of the keys. Left goes from sub to work and then to the
// drive's root, which lists no parent although the directory does have one on disk.
TEST_F(FileManagerWindow, EnterBackspaceLeftAndRightMoveThroughDirectories) {
  w_->List1->setCurrentRow(Row(" <sub>"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Entries(), (std::vector<std::string>{" <..>", "inner.txt"}));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Shared().ListedDir, root_ + "/work");
  w_->List1->setCurrentRow(Row(" <sub>"));
  Key(Qt::Key_Right);
  EXPECT_EQ(Shared().ListedDir, root_ + "/work/sub");
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  // The drive root: no " <..>", so Left does nothing more.
  EXPECT_EQ(Shared().ListedDir, root_);
  EXPECT_EQ(Entries(), (std::vector<std::string>{" <work>", "top.txt"}));
  Key(Qt::Key_Left);
  EXPECT_EQ(Shared().ListedDir, root_);
  // Right on position 0 does nothing, even for a directory; Enter opens it.
  w_->List1->setCurrentRow(0);
  Key(Qt::Key_Right);
  EXPECT_EQ(Shared().ListedDir, root_);
  // This is the keypad's Enter; Return was used above, and both have to open a directory.
  Key(Qt::Key_Enter);
  EXPECT_EQ(Shared().ListedDir, root_ + "/work");
}

TEST_F(FileManagerWindow, RefreshClearsTotals) {
  w_->List1->setCurrentRow(Row("a.txt"));
  Key(Qt::Key_Space);
  Type('o');
  EXPECT_EQ(Label(w_->Label11), "0");
  EXPECT_EQ(Label(w_->Label12), "0.0KBytes");
}

// Small letter, capital letter and button must all end in the same commandRun signal, which the
// spy records in order.
TEST_F(FileManagerWindow, LettersAndButtonsRunTheSameCommand) {
  QSignalSpy spy(w_.get(), &frmNowFiles::commandRun);
  Type('c');
  Type('C');
  w_->buttons[FmCommand::Copy]->click();
  Type('m');
  // The lines below index the spy, so a smaller count has to end the test here.
  ASSERT_EQ(spy.count(), 4);
  EXPECT_EQ(spy[0][0].value<FmCommand>(), FmCommand::Copy);
  EXPECT_EQ(spy[1][0].value<FmCommand>(), FmCommand::Copy);
  EXPECT_EQ(spy[2][0].value<FmCommand>(), FmCommand::Copy);
  EXPECT_EQ(spy[3][0].value<FmCommand>(), FmCommand::Move);
  // Every command button exists under its name with its caption.
  for (const auto& b : CommandButtons()) {
    auto* button = w_->findChild<QPushButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text().toStdString(), b.caption);
  }
}

// The digits stand for drives by position in the alphabet: 3 is C, 4 is D, and 0 counts as ten,
// which is J.
TEST_F(FileManagerWindow, DigitKeysChangeDriveAndAnUnreadyDriveGoesBack) {
  w_->List1->setCurrentRow(Row(" <sub>"));
  Key(Qt::Key_Return);
  Type('3');  // C: is "/", in its current directory
  EXPECT_EQ(w_->Drive1->drive(), 'C');
  // The current directory of C: depends on where the tests are run, so it is taken from the drive
  // table and not written out.
  EXPECT_EQ(Shared().ListedDir, drives::DriveTable::Instance().CurrentDir('C'));
  Type('4');  // back to D:, in its current directory
  // Each drive remembers its own directory, so D: comes back in sub, where it was left, and not in
  // work.
  EXPECT_EQ(Shared().ListedDir, root_ + "/work/sub");
  Type('0');  // J: does not exist
  EXPECT_EQ(w_->Drive1->drive(), 'D');
  EXPECT_EQ(Shared().ListedDir, root_ + "/work/sub");
}

TEST_F(FileManagerWindow, EscHidesToStripAndAnyKeyRestoresWithoutRunningIt) {
  QSignalSpy quit(w_.get(), &frmNowFiles::quitRequested);
  w_->List1->setCurrentRow(Row("b.txt"));
  QPoint before = w_->pos();
  Key(Qt::Key_Escape);
  ASSERT_TRUE(w_->isHiddenToStrip());
  EXPECT_LT(w_->y(), 0);
  // QRect's bottom is top + height - 1, hence the + 1 to get the number of rows still on the
  // screen.
  EXPECT_EQ(w_->geometry().bottom() + 1, 4);  // a 4-pixel strip stays on screen
  EXPECT_TRUE(w_->windowFlags() & Qt::WindowStaysOnTopHint);
  // While the window is a strip, keys go to ListView1. This first q may only bring the window
  // back, so quit stays at 0; the second one, sent to the restored list, does quit.
  QTest::keyClicks(w_->ListView1, "q");
  EXPECT_FALSE(w_->isHiddenToStrip());
  EXPECT_EQ(quit.count(), 0);
  EXPECT_EQ(w_->pos(), before);
  EXPECT_EQ(w_->List1->currentRow(), Row("b.txt"));
  EXPECT_FALSE(w_->windowFlags() & Qt::WindowStaysOnTopHint);
  Type('q');
  EXPECT_EQ(quit.count(), 1);
}

// The style draws the current row's mark and the focus mark only while the
// window is in the keyboard's focus state; a restored window must be in it.
TEST_F(FileManagerWindow, TheCurrentRowShowsAfterEveryWayBack) {
  // Each way leaves the window or its list and returns. The checks after it are the same: focus on
  // the list, the same current row, and the focus state still set.
  const int b = Row("b.txt");
  struct Way {
    const char* what;
    std::function<void()> away_and_back;
  } ways[] = {
      {"the strip", [&] {
         Key(Qt::Key_Escape);
         ASSERT_TRUE(w_->isHiddenToStrip());
         QTest::keyClicks(w_->ListView1, "q");
       }},
      {"hidden and shown again", [&] {
         w_->hide();
         w_->show();
         w_->TakeKeyboardBack();
       }},
      {"a command that restores the list later", [&] {
         // The list comes back through the event loop, so this way is not finished until it is
         // visible again.
         w_->HideListAndRestoreLater();
         ASSERT_TRUE(WaitUntil([&] { return w_->List1->isVisible(); }));
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    w_->List1->setCurrentRow(b);
    way.away_and_back();
    // Focus is waited for, since it may arrive only after the window has been shown and activated.
    ASSERT_TRUE(WaitUntil([&] { return w_->focusWidget() == w_->List1; }));
    EXPECT_EQ(w_->List1->currentRow(), b);
    EXPECT_TRUE(w_->testAttribute(Qt::WA_KeyboardFocusChange));
  }
}

// After a reload the list must still have a current position to move from. There are six entries,
// so End has to reach row 5.
TEST_F(FileManagerWindow, EndAfterAReloadGoesToTheLastRow) {
  Type('o');
  Key(Qt::Key_End);
  EXPECT_EQ(w_->List1->currentRow(), static_cast<int>(Entries().size()) - 1);
  // Besides marking, Home brings the current row to the top.
  Key(Qt::Key_Home);
  EXPECT_EQ(w_->List1->currentRow(), 0);
}

TEST_F(FileManagerWindow, UnreadableDirectoryListsOnlyItsParent) {
  w_->List1->setCurrentRow(Row(" <sub>"));
  // The directory is replaced while its row is still listed, so Enter has to read what is on disk
  // now. The old inner.txt must not appear.
  sfs::remove_all(root_ + "/work/sub");
  sfs::create_directories(root_ + "/work/sub");  // gone and made again: empty
  Key(Qt::Key_Return);
  EXPECT_EQ(Entries(), std::vector<std::string>{" <..>"});
  sfs::remove_all(root_ + "/work/sub");
  Type('o');  // the listed directory has gone: the window keeps working
  EXPECT_EQ(Entries(), std::vector<std::string>{" <..>"});
  // The parent row is kept even for a vanished directory, which leaves the user a way out.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Shared().ListedDir, root_ + "/work");
}

TEST_F(FileManagerWindow, NamesThatAreNotUtf8AreListedAndReachTheFile) {
  // E9 followed by a dot is not valid UTF-8, so the name cannot pass through a QString and come
  // back with the same bytes.
  WriteFile(root_ + "/work/caf\xe9.txt", 42);
  Type('o');
  int row = Row("caf\xe9.txt");
  ASSERT_LT(row, static_cast<int>(Entries().size()));
  w_->List1->setCurrentRow(row);
  // The size proves that the row found by its raw bytes is the file just written.
  EXPECT_EQ(Label(w_->Label1), "42Bytes");
  // On screen the bad byte becomes the replacement character U+FFFD. That loses the original byte,
  // so the file must be reached through the entry's own text and never through the displayed one.
  EXPECT_TRUE(w_->List1->entryModel()->data(w_->List1->entryModel()->index(row), Qt::DisplayRole)
                  .toString().contains(QChar(0xFFFD)));
}

}  // namespace
}  // namespace vu

namespace vu {
namespace {

// The substitutes are installed before any font is made. QFontInfo then reports the face really in
// use, where QFont would only repeat the name asked for, so the IPA fonts have to be installed for
// this test to pass.
TEST(Fonts, DesignedWindowsFacesResolveToInstalledJapaneseFaces) {
  ui::InstallFontSubstitutes();
  for (const char* face : {ui::kPGothic, ui::kGothic}) {
    QFontInfo info(ui::DesignFont(face, 11.25));
    EXPECT_TRUE(info.family().startsWith("IPA")) << face << " -> " << info.family().toStdString();
    // Every caption's characters have glyphs in it.
    QFontMetrics m(ui::DesignFont(face, 11.25));
    // The string mixes half-width and full-width kana with kanji. Each character fits in one
    // QChar, so the loop can test them one by one.
    for (QChar c : QString::fromUtf8("｢Vu｣ﾀﾞｲｽﾞ全容量空き選択数合計削除移動圧縮解凍ジャンプ属性変更")) {
      EXPECT_TRUE(m.inFont(c)) << face << " lacks U+" << std::hex << static_cast<unsigned>(c.unicode());
    }
  }
}

}  // namespace
}  // namespace vu
