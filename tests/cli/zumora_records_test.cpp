// zumora title, add-file and remove-file: what they print, their exit
// status, and what `ls`, `list` and `check` see afterwards.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

namespace vu::cli {
namespace {

using catalog::fixture::Snapshot;
using catalog::fixture::TempDir;

// gtest builds a new fixture for each test, so titles and files changed in one test are not there
// in the next. Within a test the runs share `dir_`, and each later run sees what the earlier ones
// wrote.
class ZumoraRecords : public ::testing::Test {
 protected:
  void SetUp() override { catalog::fixture::WriteSampleDisk(dir_.path()); }
  Result Run(std::vector<std::string> args) { return Zumora(dir_.str(), std::move(args)); }
  void ExpectCheckPasses() {
    Result r = Run({"check"});
    EXPECT_EQ(r.status, 0) << r.out;
  }
  TempDir dir_;
  const std::string disk_ = catalog::fixture::kDiskNameUtf8;
};

TEST_F(ZumoraRecords, TitleSetsAndClearsATitleAndSaysHowItWasStored) {
  // The root may be written as "/", "\\" or an empty path; the tests here use all three.
  Result r = Run({"title", disk_, "/", "README.TXT", "説明書"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Run({"ls", disk_}).out, "README.TXT\t1234\t97/05/12\t説明書\n表示.LZH\t56789\t97/05/13\t\n");

  r = Run({"title", disk_, "\\UTIL\\", "ソフト一覧.TXT", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Run({"ls", disk_, "UTIL"}).out, "ソフト一覧.TXT\t42\t98/01/02\t\n");

  // Kept whole: the disk becomes wide.
  r = Run({"title", disk_, "\\", "表示.LZH", "café"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // README.TXT still has the title set before the disk became wide, so the change of form must
  // carry over the titles already stored.
  EXPECT_EQ(Run({"ls", disk_}).out, "README.TXT\t1234\t97/05/12\t説明書\n表示.LZH\t56789\t97/05/13\tcafé\n");
  ExpectCheckPasses();
}

TEST_F(ZumoraRecords, AddFileAndRemoveFileChangeTheDirectoryAndTheIndex) {
  Result r = Run({"add-file", disk_, "\\DOS", "NEW.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(Run({"ls", disk_, "\\DOS"}).out, "NEW.TXT\t0\t        \t\n");
  // BIN's records come after those of DOS. A file added to DOS must not shift BIN's range onto
  // another directory's file.
  EXPECT_EQ(Run({"ls", disk_, "\\DOS\\BIN"}).out, "LHA.EXE\t40000\t96/12/31\t\n");
  ExpectCheckPasses();

  r = Run({"remove-file", disk_, "", "README.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(Run({"ls", disk_}).out, "表示.LZH\t56789\t97/05/13\t\n");
  // One file added and one removed leave the count at 4. The free bytes grow by the size of
  // README.TXT: 1000000 + 1234 = 1001234.
  EXPECT_EQ(Run({"list"}).out,
            "DOSツール\tFD\t3\t4\t1457664\t1001234\t1997/05/12\n"
            "EMPTY\tCD\t0\t0\t0\t0\t1998/01/01\n");
  ExpectCheckPasses();
}

// Status 1 is a request the catalog cannot meet, 2 a wrong number of arguments. Names are looked
// up in the given directory alone: LHA.EXE is in \DOS\BIN, so asking for it in the root fails. A
// `title` without TEXT is a usage error, while an empty TEXT clears the title.
TEST_F(ZumoraRecords, ANameOrPathNotThereAndBadArgumentsChangeNothing) {
  const auto before = Snapshot(dir_.path());
  struct Bad {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Bad bad[] = {
      {{"title", disk_, "\\", "LHA.EXE", "T"}, 1, "「LHA.EXE」はありません"},
      {{"remove-file", disk_, "\\DOS", "README.TXT"}, 1, "「README.TXT」はありません"},
      {{"add-file", disk_, "\\", "README.TXT"}, 1, "「README.TXT」がすでにあります"},
      {{"add-file", disk_, "\\WINDOWS", "A.TXT"}, 1, "ディレクトリ \\WINDOWS\\ はありません"},
      {{"add-file", disk_, "\\", ""}, 1, "ファイル名が空です"},
      {{"title", "NONE", "\\", "README.TXT", "T"}, 1, "NONE"},
      {{"title", disk_, "\\", "README.TXT"}, 2, "使い方: zumora [-C DATADIR] title DISK PATH NAME TEXT"},
      {{"remove-file", disk_, "\\"}, 2, "使い方:"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args[0] + " " + b.args.back());
    Result r = Run(b.args);
    EXPECT_EQ(r.status, b.status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(b.err), std::string::npos) << r.err;
    // Compared after each case, so a stray write is reported under the arguments that caused it.
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
}

}  // namespace
}  // namespace vu::cli
