// zumora check in process: what it prints, its exit status, and that it
// leaves the catalog as it found it.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vu::cli {
namespace {

using namespace catalog::fixture;

Result Zumora(const TempDir& dir, std::vector<std::string> args) { return ::vu::cli::Zumora(dir.str(), std::move(args)); }

class ZumoraCheck : public ::testing::Test {
 protected:
  void SetUp() override { WriteSampleDisk(dir_.path()); }
  TempDir dir_;
};

TEST_F(ZumoraCheck, CleanCatalogExitsZero) {
  for (std::vector<std::string> args : {std::vector<std::string>{"check"}, {"check", kDiskNameUtf8, "EMPTY"}}) {
    Result r = Zumora(dir_, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "問題はありません\n");
    EXPECT_EQ(r.err, "");
  }
}

// One line per finding, then their number; a waiting journal is reported,
// not recovered, and nothing is written.
TEST_F(ZumoraCheck, ReportsEachFindingAndChangesNothing) {
  std::filesystem::remove(dir_.path() / kDiskNameUtf8 / "dir.dat");
  WriteBytes(dir_.path() / "GAMES\x1b[2J" / "file.dat", "");
  WriteBytes(dir_.path() / "catalog;journal", "catalog-journal 1\nop rename\n");
  const auto before = Snapshot(dir_.path());
  Result r = Zumora(dir_, {"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "変更の途中で止まった記録があります (catalog;journal)。書き込むコマンドか zumora repair で、変更を終えるか"
            "取り消してください\n"
            "ディスク \"DOSツール\": dir.dat がありません\n"
            "フォルダ \"GAMES\\x1B[2J\" にはレコードがありますが、索引に項目がありません (消すか残すかは人が決めてください)\n"
            "3 件の問題があります\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Snapshot(dir_.path()), before);

  r = Zumora(dir_, {"check", "EMPTY", "NOPE"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ディスク \"NOPE\": 索引にありません\n"), std::string::npos) << r.out;
}

TEST_F(ZumoraCheck, UnreadableIndexFails) {
  WriteBytes(dir_.path() / "filebase.dat", "X\r\n 1 \r\n");
  Result r = Zumora(dir_, {"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("zumora: check: filebase.dat"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vu::cli
