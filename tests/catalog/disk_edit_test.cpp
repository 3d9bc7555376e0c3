// Renaming and deleting disks over the sample catalog: the index bytes and
// the folders after each command, and what is left when a step fails.
#include "catalog/disk_edit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/catalog/catalog_fixture.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;
using Kind = EditOutcome::Kind;

// The two entries stand in the order in which WriteSampleDisk writes them to filebase.dat, so
// kDosEntry + kEmptyEntry is the untouched index. The first has 3 directories, 4 files, a total of
// 1457664 and 1000000 free.
const std::string kDosEntry = IndexEntryBytes(kDiskName, 3, 4, 1457664, 1000000, "FD", "1997/05/12");
const std::string kEmptyEntry = IndexEntryBytes("EMPTY", 0, 0, 0, 0, "CD", "1998/01/01");

class DiskEdit : public ::testing::Test {
 protected:
  void SetUp() override { WriteSampleDisk(tmp_.path()); }
  std::string Index() const { return ReadBytes(tmp_.path() / "filebase.dat"); }
  // Takes the folder's UTF-8 name, while Index() returns code page 932 bytes. A plain file of that
  // name counts as no folder.
  bool Folder(const std::string& name) const { return sfs::is_directory(tmp_.path() / name); }

  TempDir tmp_;
  // Initialized from tmp_, so it has to stay declared after it. Members are built before SetUp
  // runs, so the store is created over a folder that is still empty.
  CatalogStore store_{tmp_.str()};
};

TEST_F(DiskEdit, RenameStoresTheHalfWidthFormInTheIndexAndAsTheFolder) {
  // Read before the rename, because afterwards the same bytes are expected under the new folder
  // name.
  const std::string records = ReadBytes(tmp_.path() / "EMPTY" / "dir.dat");
  EditOutcome r = RenameDisk(store_, "EMPTY", "ＣＤ－ＲＯＭ１");
  ASSERT_EQ(r.kind, Kind::Done);
  // The renamed entry keeps its place behind the DOS disk and its other six lines; only the name
  // line changes.
  EXPECT_EQ(Index(), kDosEntry + IndexEntryBytes("CD-ROM1", 0, 0, 0, 0, "CD", "1998/01/01"));
  EXPECT_FALSE(Folder("EMPTY"));
  EXPECT_TRUE(Folder("CD-ROM1"));
  EXPECT_EQ(ReadBytes(tmp_.path() / "CD-ROM1" / "dir.dat"), records);
}

TEST_F(DiskEdit, RenameRefusalsChangeNothing) {
  sfs::create_directory(tmp_.path() / "STRAY");  // a folder the index does not know
  struct Case {
    const char* from;
    const char* typed;
    Kind kind;
    const char* text;  // the notice, "" for none
  } cases[] = {
      {"EMPTY", "", Kind::Refused, "変更を中止しました"},
      {"EMPTY", "A:B", Kind::Refused, "タイトルに\r   * ? \\ / , < > : ; | \"\rは入れてはいけません"},
      {"EMPTY", "..", Kind::Refused, "タイトルに\r   * ? \\ / , < > : ; | \"\rは入れてはいけません"},
      // The index would keep "caf?", which names no folder.
      {"EMPTY", "café", Kind::Refused, "タイトルに\r   * ? \\ / , < > : ; | \"\rは入れてはいけません"},
      {kDiskNameUtf8, "ＥＭＰＴＹ", Kind::Refused, "同じタイトル名は使えません"},
      {"EMPTY", "STRAY", Kind::Refused, "同じタイトル名は使えません"},
      {"EMPTY", "EMPTY", Kind::Unchanged, ""},
      {"EMPTY", "ＥＭＰＴＹ", Kind::Unchanged, ""},
  };
  // The cases share one catalog: each has to leave the index and both folders as they were, and
  // the next one starts from that state. ＥＭＰＴＹ is judged by its half-width form, so it clashes
  // with the other entry when the DOS disk is renamed, but is no change when EMPTY itself is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EditOutcome r = RenameDisk(store_, c.from, c.typed);
    EXPECT_EQ(r.kind, c.kind);
    // A missing notice compares as the empty text, which is what the Unchanged rows expect.
    EXPECT_EQ(r.notice ? r.notice->text : "", c.text);
    EXPECT_EQ(Index(), kDosEntry + kEmptyEntry);
    EXPECT_TRUE(Folder("EMPTY"));
    EXPECT_TRUE(Folder(kDiskNameUtf8));
  }
  // The table carries no title or icon, so one refusal is repeated here to check them.
  EditOutcome r = RenameDisk(store_, "EMPTY", "");
  EXPECT_EQ(r.notice->title, "注意");
  EXPECT_EQ(r.notice->icon, ui::MsgIcon::Critical);
}

TEST_F(DiskEdit, TheIndexNeverKeepsANameWhoseFolderDidNotMove) {
  // The folder is missing: the rename fails and the index keeps the old name.
  sfs::remove_all(tmp_.path() / "EMPTY");
  EditOutcome r = RenameDisk(store_, "EMPTY", "NEW");
  EXPECT_EQ(r.kind, Kind::Failed);
  ASSERT_TRUE(r.notice);
  EXPECT_EQ(Index(), kDosEntry + kEmptyEntry);
  EXPECT_FALSE(Folder("NEW"));
}

TEST_F(DiskEdit, AFailedIndexRewriteMovesTheFolderBack) {
  sfs::create_directory(tmp_.path() / "56789123.tmp");  // the temporary file cannot be made
  EditOutcome r = RenameDisk(store_, "EMPTY", "NEW");
  EXPECT_EQ(r.kind, Kind::Failed);
  EXPECT_EQ(Index(), kDosEntry + kEmptyEntry);
  // The index still says EMPTY, so the records have to be found under that name and not under NEW.
  EXPECT_TRUE(Folder("EMPTY"));
  EXPECT_FALSE(Folder("NEW"));
}

TEST_F(DiskEdit, DeleteDropsTheEntryAndTheFolder) {
  EditOutcome r = DeleteDisk(store_, kDiskNameUtf8);
  ASSERT_EQ(r.kind, Kind::Done);
  EXPECT_EQ(Index(), kEmptyEntry);
  EXPECT_FALSE(Folder(kDiskNameUtf8));
  EXPECT_TRUE(Folder("EMPTY"));
  // A disk whose folder is already gone is still dropped from the index.
  sfs::remove_all(tmp_.path() / "EMPTY");
  EXPECT_EQ(DeleteDisk(store_, "EMPTY").kind, Kind::Done);
  EXPECT_EQ(Index(), "");
}

TEST_F(DiskEdit, DeleteAllEmptiesTheIndexAndLeavesTheMaskFiles) {
  WriteBytes(tmp_.path() / "kankyo.dat", "*.TXT\r\n");
  EditOutcome r = DeleteAllDisks(store_);
  ASSERT_EQ(r.kind, Kind::Done);
  EXPECT_EQ(Index(), "");
  // ReadBytes gives an empty string for a missing file too, so the existence of the index is
  // checked separately.
  EXPECT_TRUE(sfs::exists(tmp_.path() / "filebase.dat"));
  EXPECT_FALSE(Folder(kDiskNameUtf8));
  EXPECT_FALSE(Folder("EMPTY"));
  EXPECT_EQ(ReadBytes(tmp_.path() / "kankyo.dat"), "*.TXT\r\n");
}

TEST_F(DiskEdit, DeleteAllKeepsTheEntryOfAFolderThatCouldNotBeRemoved) {
  sfs::create_directory(tmp_.path() / "EMPTY" / "inner");  // the store leaves such a folder alone
  EditOutcome r = DeleteAllDisks(store_);
  EXPECT_EQ(r.kind, Kind::Failed);
  // One stuck folder does not hold up the other deletion: the DOS disk loses both its entry and
  // its folder, and the index still matches the folder that remains.
  EXPECT_EQ(Index(), kEmptyEntry);
  EXPECT_FALSE(Folder(kDiskNameUtf8));
  EXPECT_TRUE(Folder("EMPTY"));
}

TEST(DiskEditQuestions, TextsTitlesAndIcons) {
  // The questions are built without a store, so no fixture is needed. Lines of a message are
  // separated by \r, and the disk's name opens the first one.
  Notice one = DeleteDiskQuestion("FD1");
  EXPECT_EQ(one.text, "FD1\r　が削除されます。\r削除してもいいですか？");
  EXPECT_EQ(one.title, "タイトル削除");
  EXPECT_EQ(one.icon, ui::MsgIcon::Exclamation);
  Notice all = DeleteAllQuestion();
  EXPECT_EQ(all.text, "全データが削除されます。\r削除してもいいですか？");
  EXPECT_EQ(all.title, "ファイル名取得→全部削除");
}

}  // namespace
}  // namespace vu::catalog
