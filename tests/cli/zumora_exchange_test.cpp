// zumora export and import in process: a disk carried between two data
// directories, and the refusals, which print the windows' messages.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/catalog/catalog_fixture.h"

namespace vu::cli {
namespace {

namespace sfs = std::filesystem;
using namespace catalog::fixture;

// Drives export and import in process against two data directories that sit side by side under one
// temporary directory. SetUp gives source_ the sample disk and target_ an empty index, so a disk
// can travel from source_ through a folder in out_ into target_. The tests judge each run by its
// exit status, its messages and the bytes it leaves in the catalog. The refusal and repair tests
// write their folders by hand instead of running an export first.
class ZumoraExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSampleDisk(source_);
    // An empty index is a catalog without disks. Nothing else in SetUp creates target_, so this
    // write has to make the directory too.
    WriteBytes(target_ / "filebase.dat", "");
    sfs::create_directories(out_);
  }
  TempDir tmp_;
  // These are built from tmp_, and members are initialized in declaration order, so tmp_ has to
  // stay declared above them.
  sfs::path source_ = tmp_.path() / "source", target_ = tmp_.path() / "target", out_ = tmp_.path() / "out";
};

TEST_F(ZumoraExchange, ADiskGoesOutAndIntoAnotherCatalogOnce) {
  Result r = Zumora(source_.string(), {"export", kDiskNameUtf8, out_.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kDiskNameUtf8) + ": " + (out_ / kDiskNameUtf8).string() + " に書き出しました\n");
  // The first export left a folder named after the disk in out_, so the same command must now be
  // refused.
  r = Zumora(source_.string(), {"export", kDiskNameUtf8, out_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zumora: export: 注意: 同じディスク名があるディレクトリにはセーブできません\n");

  const std::string folder = (out_ / kDiskNameUtf8).string();
  r = Zumora(target_.string(), {"import", folder});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kDiskNameUtf8) + ": 3 ディレクトリ、4 ファイルを取り込みました (ジャンル FD)\n");
  EXPECT_EQ(ReadBytes(target_ / "filebase.dat"), SampleEntryBytes());
  EXPECT_EQ(ReadBytes(target_ / kDiskNameUtf8 / "file.dat"), SampleFileBytes());

  r = Zumora(target_.string(), {"import", folder});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zumora: import: 注意: 同じタイトル名は使えません\n別の名前で取り込むには --title を付けてください\n");
  // The full-width title comes out as half-width COPY, and --genre replaces the FD that the first
  // import took from the folder. The new entry follows the existing one in the index.
  r = Zumora(target_.string(), {"import", folder, "--title", "ＣＯＰＹ", "--genre", "CD"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "COPY: 3 ディレクトリ、4 ファイルを取り込みました (ジャンル CD)\n");
  EXPECT_EQ(ReadBytes(target_ / "filebase.dat"),
            SampleEntryBytes() + IndexEntryBytes("COPY", 3, 4, 1457664, 1000000, "CD", "1997/05/12"));
  EXPECT_EQ(Zumora(target_.string(), {"check"}).status, 0);
}

TEST_F(ZumoraExchange, RefusalsChangeNothing) {
  WriteExportedSample(out_ / "e");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"import", (out_ / "missing").string()}, 1, "エラー: ディスクがセットされてません\n"},
      {{"import", out_.string()}, 1, "エラー: ファイルが見つかりません\n"},
      {{"import", (out_ / "e").string(), "--genre", "<<すべて>>"}, 1, "ジャンル名に　<<すべて>>　は入れてはいけません"},
      {{"import", (out_ / "e").string(), "--title", "A:B"}, 1, "警告: タイトルに\n"},
      {{"import", (out_ / "e").string(), "--title", "BEL\a"}, 1, "警告: タイトルに制御文字（0x07）は入れてはいけません\n"},
      {{"import", "--genre", "FD"}, 2, "DIR が要ります"},
      {{"import", "a", "b"}, 2, "DIR は一つだけです"},
      {{"export", kDiskNameUtf8}, 2, "DISK と DIR が要ります"},
  };
  // The cases share one target_, so anything a case wrote would also show up in the cases after
  // it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = Zumora(target_.string(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(target_ / "filebase.dat"), "");
    // The one entry is filebase.dat itself: a refused import leaves no disk folder or temporary
    // file beside it.
    EXPECT_EQ(std::distance(sfs::directory_iterator(target_), {}), 1);
  }
}

// A killed export's folder in the data directory: check says nothing of it
// (it lies outside the catalog), repair removes it.
TEST_F(ZumoraExchange, RepairRemovesAKilledExportsFolderThatCheckLeavesAlone) {
  // The child ends at once and waitpid reaps it, which yields the pid of a process that is no
  // longer running. The folder name below carries that pid, as a killed export's would. _exit
  // keeps the child from running the test process's exit handlers or flushing its copied buffers.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string name = ".vu-export-" + std::to_string(gone) + "-0";
  WriteBytes(source_ / name / "base.dat", SampleEntryBytes());
  WriteBytes(source_ / name / "file.dat", SampleFileBytes());
  Result r = Zumora(source_.string(), {"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  r = Zumora(source_.string(), {"repair"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "中断された書き出しの一時フォルダ " + name + " を削除しました\n問題はありません\n");
  EXPECT_FALSE(sfs::exists(source_ / name));
}

}  // namespace
}  // namespace vu::cli
