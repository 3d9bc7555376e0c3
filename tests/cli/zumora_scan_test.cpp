// zumora scan, rename and delete in process: the catalog they leave and the
// messages they print, which are the windows' own.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>


#include "catalog/journal.h"
#include "catalog/store_ops.h"
#include "platform/drives/drives.h"
#include "platform/settings/settings_store.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/killed_child.h"
#include "tests/platform/temp_settings.h"

namespace vu::cli {
namespace {

namespace sfs = std::filesystem;
using namespace catalog::fixture;

// Starts with an empty data directory and a small disk set up as drive D: one folder, DOS, and two
// files. Tests that need a catalog make it with `scan` or write its bytes themselves.
class ZumoraEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = tmp_.path() / "data";
    disk_ = tmp_.path() / "disk";
    sfs::create_directories(data_);
    sfs::create_directories(disk_ / "DOS");
    std::ofstream(disk_ / "README.TXT") << "hello";
    std::ofstream(disk_ / "DOS" / "LHA.EXE") << "x";
    WriteSetting("Drives", "D", disk_.string());
    drives::DriveTable::Reload();
  }
  Result Run(std::vector<std::string> args) { return Zumora(data_.string(), std::move(args)); }
  // The raw bytes of the index, so tests can check its CRLF line ends and the order of its entries
  // as well as the values.
  std::string Index() const { return ReadBytes(data_ / "filebase.dat"); }

  TempDir tmp_;
  vu::testing::TempSettings settings_;
  sfs::path data_, disk_;
};

TEST_F(ZumoraEdit, ScanADriveLetterOrAFolderOfIt) {
  Result r = Run({"scan", "--genre", "FD", "--title", "ＴＯＯＬＳ", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The title was given in full-width letters and is stored in half-width ones, which also name
  // the folder below.
  EXPECT_EQ(r.out, "TOOLS: 1 ディレクトリ、2 ファイルを登録しました\n");
  EXPECT_EQ(ReadBytes(data_ / "TOOLS" / "dir.dat").substr(0, 156).substr(0, 2), "d:");
  // One record of 330 bytes for each of the two files.
  EXPECT_EQ(sfs::file_size(data_ / "TOOLS" / "file.dat"), 2 * 330u);

  // A folder below the drive's root is catalogued as the root of a disk of D:.
  r = Run({"scan", "--genre", "FD", "--title", "SUB", (disk_ / "DOS").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(data_ / "SUB" / "dir.dat").substr(0, 2), "d:");
  EXPECT_EQ(ReadBytes(data_ / "SUB" / "file.dat").substr(0, 7), "LHA.EXE");
  // The root is not counted as a directory: TOOLS has 1, which is DOS, and SUB has 0, because DOS
  // itself is its root.
  EXPECT_NE(Index().find("TOOLS\r\n 1 \r\n 2 \r\n"), std::string::npos);
  EXPECT_NE(Index().find("SUB\r\n 0 \r\n 1 \r\n"), std::string::npos);
}

TEST_F(ZumoraEdit, ScanClosesWithTheLinksItRecordedAsFiles) {
  ASSERT_EQ(::symlink("README.TXT", (disk_ / "link").c_str()), 0);
  // This link points at the folder it is in, so a scan that followed it would go down without end.
  ASSERT_EQ(::symlink(".", (disk_ / "DOS" / "loop").c_str()), 0);
  Result r = Run({"scan", "--genre", "FD", "--title", "L", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  // README.TXT, LHA.EXE and the two links make 4 files. DOS is the one directory, since a link to
  // a folder is not counted as one.
  EXPECT_EQ(r.out,
            "L: 1 ディレクトリ、4 ファイルを登録しました\n"
            "シンボリックリンク 2 個はたどらずに、リンクそのものをファイルとして登録しました\n");
}

TEST_F(ZumoraEdit, ScanRefusesAsTheDialogDoes) {
  // ONE must be registered first, or the duplicate title in the first case would be accepted.
  ASSERT_EQ(Run({"scan", "--genre", "FD", "--title", "ONE", "d:"}).status, 0);
  const std::string before = Index();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"scan", "--genre", "FD", "--title", "ONE", "d:"}, "同じタイトル名は使えません"},
      {{"scan", "--genre", "<<すべて>>", "--title", "X", "d:"}, "ジャンル名に　<<すべて>>　は入れてはいけません"},
      {{"scan", "--genre", "FD", "--title", "A:B", "d:"}, "は入れてはいけません"},
      {{"scan", "--genre", "", "--title", "X", "d:"}, "ジャンル名もしくはディスクタイトルが入力されてません"},
      {{"scan", "--genre", "FD", "--title", "X", "q:"}, "ディスクがセットされてません"},
      {{"scan", "--genre", "FD", "--title", "X", (tmp_.path() / "missing").string()}, "ディスクがセットされてません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Checked in each case, so a refusal that still wrote an entry shows up under its own message.
    EXPECT_EQ(Index(), before);
  }
  EXPECT_FALSE(sfs::exists(data_ / "X"));
  // Leaving out --title is a usage error and gives 2. An empty genre, as in the cases above, is a
  // refused value and gives 1.
  EXPECT_EQ(Run({"scan", "--genre", "FD", "d:"}).status, 2);
}

TEST_F(ZumoraEdit, AScanBeyondTheRecordFilesRegistersTheWholeDisk) {
  // Makes 2001 folders, d0 to d2000. With DOS the disk has 2002, two more than the index entry can
  // state.
  for (int i = 0; i <= 2000; ++i) sfs::create_directory(disk_ / ("d" + std::to_string(i)));
  Result r = Run({"scan", "--genre", "FD", "--title", "MANY", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sfs::exists(data_ / "MANY" / "wide.dat"));
  // The index stops at 2000, while `list` below gives the full 2002. A reader that took the count
  // from the index alone would miss two directories.
  EXPECT_EQ(Index().substr(0, 14), "MANY\r\n 2000 \r\n");
  r = Run({"list"});
  EXPECT_EQ(r.out.substr(0, 15), "MANY\tFD\t2002\t2\t") << r.out;  // with DOS, and its file and README.TXT
  EXPECT_EQ(Run({"check"}).status, 0);
}

TEST_F(ZumoraEdit, RenameAndDelete) {
  ASSERT_EQ(Run({"scan", "--genre", "FD", "--title", "ONE", "d:"}).status, 0);
  ASSERT_EQ(Run({"scan", "--genre", "CD", "--title", "TWO", "d:"}).status, 0);

  Result r = Run({"rename", "ONE", "TWO"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("同じタイトル名は使えません"), std::string::npos);
  r = Run({"rename", "ONE", ""});
  EXPECT_NE(r.err.find("変更を中止しました"), std::string::npos);
  // A disk's own name is not a duplicate of itself, so renaming it to the same name succeeds.
  EXPECT_EQ(Run({"rename", "ONE", "ONE"}).status, 0);
  r = Run({"rename", "ONE", "ＮＥＷ"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sfs::is_directory(data_ / "NEW"));
  // `rfind` with position 0 tests whether the index starts with the text. The renamed entry has
  // kept its first place, ahead of TWO.
  EXPECT_EQ(Index().rfind("NEW\r\n", 0), 0u);

  EXPECT_EQ(Run({"delete", "NOSUCH"}).status, 1);
  r = Run({"delete", "NEW"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(sfs::exists(data_ / "NEW"));
  // TWO is now the first entry, so the delete took out NEW's lines and left the rest.
  EXPECT_EQ(Index().rfind("TWO\r\n", 0), 0u);
}

// An entry from a damaged index whose name is no folder of its own is
// dropped as the window drops it, and nothing outside the catalog is touched.
TEST_F(ZumoraEdit, DeleteDropsAnEntryWhoseNameIsNoFolder) {
  const std::string two = "TWO\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\nCD\r\n1997/05/12\r\n";
  std::ofstream(data_ / "filebase.dat", std::ios::binary) << "..\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\nCD\r\n1997/05/12\r\n" << two;
  Result r = Run({"delete", ".."});
  // `data_ / ".."` is `tmp_`, which holds both the catalog and the disk. Removing that folder as
  // if it were the disk's own would delete them all, so the checks below look at each.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Index(), two);
  EXPECT_TRUE(sfs::is_directory(data_));
  EXPECT_TRUE(sfs::exists(disk_ / "README.TXT"));
}

// A change a killed writer left: readers refuse to read until it is dealt
// with; the next writer finishes it first and says so on the error stream.
TEST_F(ZumoraEdit, APendingChangeStopsReadersAndTheNextWriterFinishesIt) {
  ASSERT_EQ(Run({"scan", "--genre", "FD", "--title", "ONE", "d:"}).status, 0);
  // Builds the state of a rename stopped halfway: the journal is written and the folder already
  // has its new name, but the index still says ONE.
  catalog::Journal j;
  j.op = catalog::Journal::Op::Rename;
  j.disk = "ONE";
  j.new_name = "TWO";
  WriteBytes(data_ / catalog::kJournalFile, catalog::EncodeJournal(j));
  sfs::rename(data_ / "ONE", data_ / "TWO");

  Result r = Run({"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zumora repair"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  r = Run({"scan", "--genre", "FD", "--title", "THREE", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "zumora: 途中で止まった「ONE」から「TWO」へのディスク名変更を最後まで行いました。\n");
  // The index now says TWO, so the rename was finished before THREE was added.
  EXPECT_EQ(Index().rfind("TWO\r\n", 0), 0u);
  EXPECT_EQ(Run({"list"}).status, 0);
}

TEST_F(ZumoraEdit, AKilledScanLeavesNothingAfterTheNextCommand) {
  // Ends the process after the records are flushed, before the disk is installed.
  const int code = catalog::fixture::ExitCodeKilledAt(3, [&] {
    std::ostringstream out, err;
    return RunZumora({"-C", data_.string(), "scan", "--genre", "FD", "--title", "KILLED", "d:"}, out, err) == 0;
  });
  // This exit code shows that the child ended at the chosen point. Another one would mean the scan
  // finished or failed by itself, and the rest would test nothing.
  ASSERT_EQ(code, catalog::ops::kFaultExitCode);
  // The same title is accepted again, so the stopped scan has not left an entry that would count
  // as a duplicate.
  Result r = Run({"scan", "--genre", "FD", "--title", "KILLED", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "zumora: 中断された「KILLED」の登録の途中のデータを削除しました。\n");
  for (const auto& e : sfs::directory_iterator(data_)) {
    EXPECT_NE(e.path().filename().string()[0], ';') << e.path();
  }
}

// The catalog is given three faults: a journal that cannot be decoded, an entry without a folder
// (GONE) and a folder without an entry (STRAY). KEEP gets copies of its records back, so it is a
// whole disk again.
TEST_F(ZumoraEdit, RepairMovesARefusedJournalAsideAndDropsMissingDisksOnlyWhenAsked) {
  ASSERT_EQ(Run({"scan", "--genre", "FD", "--title", "KEEP", "d:"}).status, 0);
  ASSERT_EQ(Run({"scan", "--genre", "FD", "--title", "GONE", "d:"}).status, 0);
  sfs::remove_all(data_ / "GONE");
  sfs::rename(data_ / "KEEP", data_ / "STRAY");  // records whose entry names another folder
  sfs::create_directory(data_ / "KEEP");
  WriteBytes(data_ / "KEEP" / "file.dat", ReadBytes(data_ / "STRAY" / "file.dat"));
  WriteBytes(data_ / "KEEP" / "dir.dat", ReadBytes(data_ / "STRAY" / "dir.dat"));
  if (sfs::exists(data_ / "STRAY" / "wide.dat")) {  // the drive's bytes passed 2 GiB
    WriteBytes(data_ / "KEEP" / "wide.dat", ReadBytes(data_ / "STRAY" / "wide.dat"));
  }
  WriteBytes(data_ / catalog::kJournalFile, "not a journal");

  EXPECT_EQ(Run({"rename", "KEEP", "OTHER"}).status, 1);  // refused until repaired
  Result r = Run({"repair"});
  // The journal is dealt with, but GONE and STRAY remain, so the status is still 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("catalog;journal.damaged として脇へ移しました"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("GONE"), std::string::npos);   // still listed, named as missing
  EXPECT_NE(r.out.find("STRAY"), std::string::npos);  // named, never removed
  // The refused journal is moved with its bytes unchanged, so nothing in it is lost.
  EXPECT_EQ(ReadBytes(data_ / catalog::kJournalDamagedFile), "not a journal");

  r = Run({"repair", "--drop-missing"});
  EXPECT_NE(r.out.find("GONE: フォルダがないので索引から外しました"), std::string::npos) << r.out;
  EXPECT_EQ(Index().find("GONE"), std::string::npos);
  EXPECT_TRUE(sfs::exists(data_ / "STRAY" / "file.dat"));
  EXPECT_EQ(r.status, 1);  // STRAY is still there for a person to decide
  sfs::remove_all(data_ / "STRAY");
  r = Run({"repair"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "問題はありません\n");
  // The same rename that was refused while the journal was in the way.
  EXPECT_EQ(Run({"rename", "KEEP", "OTHER"}).status, 0);
}

}  // namespace
}  // namespace vu::cli
