// The drive, directory and file boxes over a fixture tree.
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/drives/drives.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/file_list_box.h"
#include "platform/ui/twips.h"

namespace vu::ui {
namespace {

namespace sfs = std::filesystem;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vu-controls-XXXXXX";
    root_ = mkdtemp(tmpl);
    settings::UseStoreFile(root_ + "/settings.ini");
    sfs::create_directories(root_ + "/disk/B/inner");
    sfs::create_directories(root_ + "/disk/A");
    for (const char* f : {"x.LZH", "y.lzh", "z.txt", "w.lzhx"}) std::ofstream(root_ + "/disk/A/" + f) << "1";
  }
  void TearDown() override { sfs::remove_all(root_); }
  std::string root_;
};

TEST_F(Controls, DirListBoxMovesHighlightWithoutOpeningAndOpensOnRequest) {
  DirListBox box;
  ASSERT_TRUE(box.setPath(root_ + "/disk"));
  EXPECT_EQ(box.count(), 0);  // not shown: nothing listed yet
  box.show();
  int changes = 0;
  QObject::connect(&box, &DirListBox::pathChanged, [&] { ++changes; });
  QTest::keyClick(&box, Qt::Key_Down);  // onto "A"
  EXPECT_EQ(box.path(), root_ + "/disk");
  EXPECT_EQ(box.highlightedPath(), root_ + "/disk/A");
  EXPECT_EQ(changes, 0);
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(box.path(), root_ + "/disk/A");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(box.setPath(".."));
  EXPECT_EQ(box.path(), root_ + "/disk");
  EXPECT_FALSE(box.setPath("missing"));
  EXPECT_EQ(box.path(), root_ + "/disk");
  sfs::create_directories(root_ + "/disk/C");
  int before = box.count();
  box.refresh();
  EXPECT_EQ(box.count(), before + 1);
}

TEST(ResolvePath, FoldsDotsAndKeepsTheRoot) {
  EXPECT_EQ(ResolvePath("/a/b", ".."), "/a");
  EXPECT_EQ(ResolvePath("/a", "../.."), "/");
  EXPECT_EQ(ResolvePath("/a", "./c/"), "/a/c");
  EXPECT_EQ(ResolvePath("/a", "/x//y"), "/x/y");
}

TEST_F(Controls, FileListBoxFiltersByPatternIgnoringCase) {
  FileListBox box;
  box.setPath(root_ + "/disk/A");
  EXPECT_EQ(box.count(), 4);
  box.setPattern("*.lzh");
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.fileName(0), "x.LZH");
  EXPECT_EQ(box.fileName(1), "y.lzh");
  box.setPattern("*.TXT;*.LZHX");
  EXPECT_EQ(box.count(), 2);
  // Programs are listed by their execute bit as well as by a pattern.
  std::ofstream(root_ + "/disk/A/tool") << "#!/bin/sh\n";
  sfs::permissions(root_ + "/disk/A/tool", sfs::perms::owner_exec, sfs::perm_options::add);
  box.setPattern("*.EXE;*.COM;*.BAT");
  EXPECT_EQ(box.count(), 0);
  box.setIncludeExecutables(true);
  ASSERT_EQ(box.count(), 1);
  EXPECT_EQ(box.fileName(0), "tool");
}

TEST_F(Controls, DriveListBoxShowsPinnedLettersAndPutsBackQuietly) {
  WriteSetting("Drives", "D", root_ + "/disk");
  drives::DriveTable::Reload();
  DriveListBox box;
  std::vector<char> changed;
  QObject::connect(&box, &DriveListBox::driveChanged, [&](char l) { changed.push_back(l); });
  box.setDrive('d');
  EXPECT_EQ(box.drive(), 'D');
  EXPECT_TRUE(box.currentText().startsWith("d: ["));
  box.setDrive('Q');  // unknown: selectable, so the change event can refuse it
  EXPECT_EQ(box.drive(), 'Q');
  box.putBack('D');
  EXPECT_EQ(box.drive(), 'D');
  EXPECT_EQ(changed, (std::vector<char>{'D', 'Q'}));
  EXPECT_EQ(box.findText("q:"), -1);  // the row of the unknown letter is gone
}

TEST(Twips, FifteenPerPixelAt96Dpi) {
  // The offscreen screen has 96 logical dots per inch.
  ASSERT_EQ(TwipsPerPixel(), 15.0);
  EXPECT_EQ(TwipsToPixels(7515), 501);  // the file manager's client width
  EXPECT_EQ(TwipsToPixels(60), 4);      // the strip left on screen when hidden
  EXPECT_EQ(TwipsRect(3960, 2520, 1095, 375), QRect(264, 168, 73, 25));
  EXPECT_EQ(PixelsToTwips(501), 7515);
}

}  // namespace
}  // namespace vu::ui
