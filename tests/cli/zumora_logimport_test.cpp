// zumora logimport in process: the lines it prints, its exit status, and a
// dry run that leaves the catalog as it was.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include <gtest/gtest.h>

#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/log_writer.h"

namespace vu::cli {
namespace {

namespace sfs = std::filesystem;
using namespace catalog::fixture;

// Feeds logimport a generated log and checks the disks it reports, the libraries it skips and the
// state of the catalog afterwards. SetUp starts from an empty index and a log in which library 3
// appears twice, so a run both registers disks and meets a title clash. Run passes its arguments
// to the command with data_ as the data directory, while the logs lie outside it and do not show
// up in snapshots of the catalog.
class ZumoraLogImport : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = tmp_.path() / "data";
    WriteBytes(data_ / "filebase.dat", "");
    LogWriter log;
    // Library 3 holds two files of 10 and 5 bytes, hence the 15 bytes expected below; library 12
    // holds one of 20.
    log.Forum("ＦＯＲＵＭ").Heading(3).Header().File(1, "A.LZH", 10).File(2, "B.LZH", 5);
    log.Typed(12).Prompt().Header().File(1, "C.LZH", 20);
    log.Heading(3).Header().File(1, "D.LZH", 1);  // library 3 again
    WriteBytes(log_path(), log.bytes());
  }
  std::string log_path() const { return (tmp_.path() / "nifty.log").string(); }
  Result Run(std::vector<std::string> args) { return Zumora(data_.string(), std::move(args)); }

  TempDir tmp_;
  sfs::path data_;
};

TEST_F(ZumoraLogImport, PrintsTheDisksMadeAndTheLibrariesSkipped) {
  const auto before = Snapshot(data_);
  Result dry = Run({"logimport", log_path(), "--dry-run"});
  // The index is still empty here, so the clash comes from within the log: the second library 3
  // would take the title of the first. One skipped library is enough for status 1, even though two
  // others can be registered.
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out,
            "FORUM(LIB 3): 2 ファイル、15 バイトを登録できます\n"
            "FORUM(LIB 12): 1 ファイル、20 バイトを登録できます\n");
  EXPECT_EQ(dry.err, "zumora: logimport: FORUM(LIB 3): 同じタイトル名は使えません\n");
  EXPECT_EQ(Snapshot(data_), before);

  Result r = Run({"logimport", log_path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "FORUM(LIB 3): 2 ファイル、15 バイトを登録しました\n"
            "FORUM(LIB 12): 1 ファイル、20 バイトを登録しました\n");
  // The dry run must predict the same refusals as the real run; only the wording of the registered
  // lines differs.
  EXPECT_EQ(r.err, dry.err);
  EXPECT_EQ(Run({"check"}).status, 0);

  // Every library of this log becomes a disk: exit 0.
  LogWriter other;
  other.Forum("NEW").Heading(1).Header().File(1, "E.LZH", 2);
  WriteBytes(tmp_.path() / "new.log", other.bytes());
  r = Run({"logimport", (tmp_.path() / "new.log").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "NEW(LIB 1): 1 ファイル、2 バイトを登録しました\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ZumoraLogImport, RefusesWhatItCannotUse) {
  WriteBytes(tmp_.path() / "plain.txt", "no listing here\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_part;
  } cases[] = {
      {{"logimport"}, 2, "LOG が要ります"},
      {{"logimport", "a", "b"}, 2, "一つだけ"},
      {{"logimport", "--force", "a"}, 2, "--force"},
      {{"logimport", (tmp_.path() / "none.log").string()}, 1, "ログを開けません"},
      {{"logimport", (tmp_.path() / "plain.txt").string()}, 1, "ライブラリの一覧が見つかりません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked once after the loop, since a disk registered by any case would still be in the index.
  EXPECT_EQ(ReadBytes(data_ / "filebase.dat"), "");
}

}  // namespace
}  // namespace vu::cli
