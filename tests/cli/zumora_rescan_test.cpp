// zumora rescan in process: its lines, the refusal when titles would be
// lost, the two ways past it, --dry-run, "no difference" and the exit codes.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/drives/drives.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/platform/temp_settings.h"

namespace vu::cli {
namespace {

namespace sfs = std::filesystem;
using namespace catalog::fixture;

// Leaves a catalog and a disk that disagree: GONE.TXT is catalogued with a title but deleted from
// the disk, and one new file is on the disk but not in the catalog. README.TXT is unchanged and
// has a title to carry over.
class ZumoraRescan : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = tmp_.path() / "data";
    disk_ = tmp_.path() / "disk";
    sfs::create_directories(data_);
    sfs::create_directories(disk_ / "DOS");
    std::ofstream(disk_ / "README.TXT") << "hello";
    std::ofstream(disk_ / "DOS" / "LHA.EXE") << "x";
    std::ofstream(disk_ / "DOS" / "GONE.TXT") << "g";
    WriteSetting("Drives", "D", disk_.string());
    // The table is read again after the setting is written, so that "d:" in the scans below means
    // `disk_`.
    drives::DriveTable::Reload();
    ASSERT_EQ(Run({"scan", "--genre", "FD", "--title", "TOOLS", "d:"}).status, 0);
    ASSERT_EQ(Run({"title", "TOOLS", "DOS", "GONE.TXT", "消える"}).status, 0);
    ASSERT_EQ(Run({"title", "TOOLS", "", "README.TXT", "読んで"}).status, 0);
    // A name with an escape sequence is shown escaped.
    std::ofstream(disk_ / "DOS" / "x\x1b[2J.txt") << "n";
    // Must come after the scan, or GONE.TXT would have no record and no title to lose.
    sfs::remove(disk_ / "DOS" / "GONE.TXT");
  }
  Result Run(std::vector<std::string> args) { return Zumora(data_.string(), std::move(args)); }
  std::map<std::string, std::string> Catalog() { return Snapshot(data_); }

  TempDir tmp_;
  vu::testing::TempSettings settings_;
  sfs::path data_, disk_;
};

// "!" marks a file whose title would be lost, "+" a new one. The title carried over is that of
// README.TXT, which has no line of its own because nothing about it changed.
const char* const kDifference =
    "追加 1、削除 1、変更 0、タイトル引き継ぎ 1、失われるタイトル 1\n"
    "! \\DOS\\GONE.TXT\n"
    "+ \\DOS\\x\\x1B[2J.txt\n";

TEST_F(ZumoraRescan, ATitleToLoseIsRefusedUntilAnOptionSaysWhatToDo) {
  const auto before = Catalog();
  for (auto args : {std::vector<std::string>{"rescan", "TOOLS", "d:"},
                    std::vector<std::string>{"rescan", "--dry-run", "TOOLS", "d:"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.out, kDifference);
    // Three arguments are the plain rescan, which refuses with 1. The dry run has four and ends
    // with 0, since showing the difference is all it was asked to do.
    EXPECT_EQ(r.status, args.size() == 3 ? 1 : 0);
    EXPECT_EQ(Catalog(), before);
  }
  EXPECT_NE(Run({"rescan", "TOOLS", "d:"}).err.find("--keep-lost-titles か --lose-titles"), std::string::npos);

  Result r = Run({"rescan", "--keep-lost-titles", "TOOLS", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The counts are the same as in the refusal, but "=" replaces "!" because the record of GONE.TXT
  // stays with its title.
  EXPECT_EQ(r.out, "追加 1、削除 1、変更 0、タイトル引き継ぎ 1、失われるタイトル 1\n"
                   "= \\DOS\\GONE.TXT\n"
                   "+ \\DOS\\x\\x1B[2J.txt\n");
  r = Run({"ls", "TOOLS", "DOS"});
  EXPECT_NE(r.out.find("GONE.TXT"), std::string::npos);
  // Kept, it is gone again the next time; thrown away, it is not.
  r = Run({"rescan", "--lose-titles", "TOOLS", "d:"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The new file was registered by the run before, so 0 are added. GONE.TXT is still missing from
  // the disk and counts as removed again.
  EXPECT_EQ(r.out, "追加 0、削除 1、変更 0、タイトル引き継ぎ 1、失われるタイトル 1\n! \\DOS\\GONE.TXT\n");
  r = Run({"rescan", "TOOLS", "d:"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "変更はありません\n");
  EXPECT_NE(Run({"ls", "TOOLS", ""}).out.find("読んで"), std::string::npos);
  EXPECT_EQ(Run({"check"}).status, 0);
}

TEST_F(ZumoraRescan, NoDifferenceWritesNothing) {
  // Brings the catalog level with the disk first. Without the option the run would be refused over
  // GONE.TXT and the difference would remain.
  ASSERT_EQ(Run({"rescan", "--lose-titles", "TOOLS", "d:"}).status, 0);
  const auto before = Catalog();
  // The disk is named by its folder this time, not by "d:", and must still compare as equal.
  Result r = Run({"rescan", "TOOLS", (disk_).string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "変更はありません\n");
  EXPECT_EQ(Catalog(), before);
}

// Wrong arguments end with 2, an unknown disk or a place that cannot be read with 1. Each message
// goes to the error stream and standard output stays empty. The catalog is compared once, after
// all the cases.
TEST_F(ZumoraRescan, UsageAndFailures) {
  const auto before = Catalog();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {{"rescan", "TOOLS"}, 2, "DISK と WHERE が要ります"},
      {{"rescan", "--keep-lost-titles", "--lose-titles", "TOOLS", "d:"}, 2, "一緒には使えません"},
      {{"rescan", "--fast", "TOOLS", "d:"}, 2, "--fast"},
      {{"rescan", "NOPE", "d:"}, 1, "NOPE"},
      {{"rescan", "TOOLS", (tmp_.path() / "missing").string()}, 1, "ディスクがセットされてません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Catalog(), before);
}

}  // namespace
}  // namespace vu::cli
