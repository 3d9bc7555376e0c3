// frmRunMenu: what it lists, what runs at once, what Enter runs, and what a
// refused or failed start leaves.
#include "launch/ui/frmRunMenu.h"

#include <QListWidget>
#include <QPushButton>

#include "tests/launch/ui/launch_window_fixture.h"
#include "tests/state/placement_wait.h"

namespace vu {
namespace {

using fileops::testing::Put;
using testing::PutExecutable;
namespace sfs = std::filesystem;
using testing::WaitUntil;

// Gives each test the listed folder and recording program of the base fixture, plus a known
// "earlier" task id, so a test can tell whether a start set it.
class RunMenuTest : public testing::LaunchWindowTest {
 protected:
  void SetUp() override {
    LaunchWindowTest::SetUp();
    // Three outcomes can be told apart later: a new positive id means a program started, 0 means
    // the start failed, and 42 means nobody touched it.
    Shared().LaunchTaskId = 42;  // an earlier start
  }
  // Opens the menu for `file` of the listed folder; it closes itself.
  void Open(const std::string& file) {
    Shared().LaunchFile = work_ + "/" + file;
    frmRunMenu menu;
    // exec returns only when the menu has closed, so this helper suits just the cases where no
    // choice is left to the user. With two or more lines to choose from it would wait forever.
    menu.exec();
  }
  static std::vector<std::string> Lines(const frmRunMenu& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.List1->count(); ++i) out.push_back(m.List1->item(i)->text().toStdString());
    return out;
  }
};

TEST_F(RunMenuTest, ASingleLineRunsAtOnceWithThePath) {
  // The extension is stored in upper case and the file is a.txt, so the match must ignore case.
  Associate("TXT", {"recorder %"});
  Open("a.txt");
  EXPECT_TRUE(Shared().LaunchDone);
  EXPECT_GT(Shared().LaunchTaskId, 0);
  EXPECT_NE(Shared().LaunchTaskId, 42);
  auto r = rec_->Wait();
  EXPECT_EQ(r.args, std::vector<std::string>{work_ + "/a.txt"});
  EXPECT_EQ(r.cwd, work_);
}

TEST_F(RunMenuTest, SeveralLinesWaitWithTheFirstCurrentAndEnterRunsTheCurrentOne) {
  Associate("txt", {"recorder first %", "recorder", "", "recorder skipped"});
  Shared().LaunchFile = work_ + "/a.TXT";
  frmRunMenu m;
  // The list ends at the first empty command: the fourth entry is stored, yet it doesn't show.
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"recorder first %", "recorder"}));
  m.show();
  // The first row becomes current only some time after show. Pressing Down earlier could leave the
  // cursor on row 0 and run the wrong line.
  ASSERT_TRUE(WaitUntil([&] { return m.List1->currentRow() == 0; }));
  QTest::keyClick(m.List1, Qt::Key_Down);
  QTest::keyClick(m.List1, Qt::Key_Return);
  EXPECT_FALSE(m.isVisible());
  EXPECT_TRUE(Shared().LaunchDone);
  // The first line would have passed "first" and the path, so empty arguments also prove that the
  // second row ran.
  EXPECT_TRUE(rec_->Wait().args.empty());  // a line without "%" gets no path
}

TEST_F(RunMenuTest, AnEmptyMenuStartsNothingAndEscCloses) {
  Shared().LaunchFile = work_ + "/a.doc";
  frmRunMenu m;
  m.show();
  QTest::qWait(20);
  QTest::keyClick(m.List1, Qt::Key_Return);
  // Item views get their mouse events through the viewport, so the double click has to go there
  // and not to the list itself.
  QTest::mouseDClick(m.List1->viewport(), Qt::LeftButton);
  EXPECT_TRUE(m.isVisible());
  QTest::keyClick(m.List1, Qt::Key_Escape);
  EXPECT_FALSE(m.isVisible());
  EXPECT_FALSE(Shared().LaunchDone);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(RunMenuTest, ARefusedOrFailedStartSaysSoAndLeavesNothingToBringForward) {
  const std::string self = sfs::read_symlink("/proc/self/exe").string();
  // The link resolves to the running test binary, which makes vu.exe look like the program
  // starting itself again.
  sfs::create_symlink(self, work_ + "/vu.exe");
  Put(work_ + "/text.exe", "no program");
  // There is no "#!" line, so the kernel can't execute this file. A fallback to a shell would run
  // it and leave MARK behind, which the last check rules out.
  PutExecutable(work_ + "/bare.exe", "touch MARK\n");
  Associate("DOC", {"no-such-program %"});
  Put(work_ + "/a.doc", "x");
  struct Case {
    const char* file;
    const char* text;
    ui::MsgIcon icon;
  } cases[] = {
      {"vu.exe", "２重起動はできません", ui::MsgIcon::None},
      {"text.exe", "実行できません", ui::MsgIcon::Critical},
      {"bare.exe", "実行できません", ui::MsgIcon::Critical},
      {"a.doc", "実行できません", ui::MsgIcon::Critical},
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    Open(c.file);
    ASSERT_EQ(boxes_.shown().size(), 1u) << c.file;
    EXPECT_EQ(boxes_.shown()[0].text, c.text);
    EXPECT_EQ(boxes_.shown()[0].title, "注意");
    EXPECT_EQ(boxes_.shown()[0].icon, c.icon);
    EXPECT_FALSE(Shared().LaunchDone) << c.file;
  }
  // The earlier 42 is gone too, so a failed start can't leave an older program to be brought
  // forward.
  EXPECT_EQ(Shared().LaunchTaskId, 0);
  EXPECT_FALSE(sfs::exists(work_ + "/MARK"));
}

TEST_F(RunMenuTest, AHelpFileGoesToTheDesktopHandlerAndTheListStays) {
  Put(work_ + "/guide.hlp", "x");
  Open("guide.hlp");
  EXPECT_FALSE(Shared().LaunchDone);
  auto r = rec_->Wait();
  EXPECT_EQ(r.name, rec_->bin() + "/xdg-open");
  EXPECT_EQ(r.args, std::vector<std::string>{work_ + "/guide.hlp"});
}

TEST_F(RunMenuTest, KeepsItsPlaceAndHasNoCloseBox) {
  WriteSetting("frmRunMenu", "Left", "3000");
  Shared().LaunchFile = work_ + "/a.doc";
  frmRunMenu m;
  EXPECT_EQ(m.windowTitle().toStdString(), "起動方法を選択してください");
  EXPECT_FALSE(m.windowFlags() & Qt::WindowCloseButtonHint);
  // Stored positions count 15 units to the pixel: 3000 / 15 = 200. Top isn't stored, so 148 is the
  // menu's own default.
  EXPECT_EQ(m.pos(), QPoint(200, 148));
  m.show();
  // Moving before the window has its first placement could be undone by it, and the saved values
  // would then be wrong.
  ASSERT_TRUE(testing::WaitForPlacement(&m));
  m.move(60, 30);
  m.Command1->click();
  // Closing saves the new place in the same units: 60 * 15 = 900 and 30 * 15 = 450.
  EXPECT_EQ(*ReadSectionEntries("frmRunMenu"), (settings::Entries{{"Left", "900"}, {"Top", "450"}}));
}

}  // namespace
}  // namespace vu
