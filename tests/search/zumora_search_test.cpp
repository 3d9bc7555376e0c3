// zumora search and zumora dupes in process: the rows as tab-separated
// lines, the disks in the catalog window's order whatever order they are
// named in, the options file, and the exit statuses of bad input and of
// disks that cannot be read.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/search/search_fixture.h"

#include <gtest/gtest.h>

namespace vu::cli {
namespace {

using namespace search::fixture;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so an options file, a journal or a deleted
// file.dat in one test does not reach the next.
class ZumoraSearch : public ::testing::Test {
 protected:
  // Each disk is given as name, folders and files. A file's number picks its folder: 0 is the root
  // and 1 the first folder, so readme.txt on A prints under \DOS\. The title bytes 0x95 0x5C are 表
  // in code page 932 and are printed as UTF-8.
  void SetUp() override {
    // The index holds b, A, C; the choice list shows A, C, b.
    WriteCatalog(dir_.path(), {{"b", {}, {{"README.TXT", 0, "lower b"}, {"X.DOC", 0, ""}}},
                               {"A", {{"DOS", 0}}, {{"Y.DOC", 0, ""}, {"readme.txt", 1, ""}}},
                               {"C", {}, {{"X.DOC", 0, ""}, {"Y.DOC", 0, "\x95\x5c"}}}});
  }
  Result Run(std::vector<std::string> args) { return Zumora(dir_.str(), std::move(args)); }
  TempDir dir_;
};

// Patterns ignore case, so readme.* finds both spellings. After -- a pattern may begin with a
// dash, and a search that finds nothing still exits with 0. With only C and b named, dupes drops
// Y.DOC, since of the two only C holds it.
TEST_F(ZumoraSearch, PrintsOneRowALineInTheChoiceListsOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"search", "readme.*"}, "readme.txt\tA\t\\DOS\\\t\nREADME.TXT\tb\t\\\tlower b\n"},
      {{"search", "readme.*", "b", "A"}, "readme.txt\tA\t\\DOS\\\t\nREADME.TXT\tb\t\\\tlower b\n"},
      {{"search", "--threads", "1", "*.doc", "C"}, "X.DOC\tC\t\\\t\nY.DOC\tC\t\\\t表\n"},
      {{"search", "--title", "*B"}, "README.TXT\tb\t\\\tlower b\n"},
      {{"search", "--", "-*"}, ""},
      {{"dupes"}, "Y.DOC\tA\t\\\t\nY.DOC\tC\t\\\t表\nX.DOC\tC\t\\\t\nX.DOC\tb\t\\\t\n"},
      {{"dupes", "C", "b"}, "X.DOC\tC\t\\\t\nX.DOC\tb\t\\\t\n"},
  };
  for (const auto& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ZumoraSearch, DupesTakesItsOptionsFromKankyo5OrTheFileNamed) {
  WriteBytes(dir_.path() / "kankyo5.dat", "3\r\n*.doc\r\n");
  EXPECT_EQ(Run({"dupes"}).out, "");
  WriteBytes(dir_.path() / "only-y.dat", "2\r\nY*\r\n");
  // kankyo5.dat is still in the folder and by itself gives no rows, so the Y.DOC pair shows that
  // the named file is used in its place.
  Result r = Run({"dupes", "--options", (dir_.path() / "only-y.dat").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Y.DOC\tA\t\\\t\nY.DOC\tC\t\\\t表\n");
}

TEST_F(ZumoraSearch, BadInputStopsBeforeAnyRow) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of the error
  } cases[] = {
      {{"search"}, kExitUsage, "パターン"},
      {{"search", ""}, kExitUsage, "空"},
      {{"search", "[AB"}, kExitUsage, "[AB"},
      {{"search", "[Z-A]"}, kExitUsage, "[Z-A]"},
      {{"search", "--threads", "0", "*"}, kExitUsage, "--threads"},
      {{"search", "*", "NONE"}, kExitFailure, "NONE"},
      {{"dupes", "NONE"}, kExitFailure, "NONE"},
      {{"dupes", "--options", "/no/such/file"}, kExitFailure, "/no/such/file"},
  };
  for (const auto& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // A malformed pattern is a usage error on the command line but a failure in the options file,
  // and the valid *.TXT before it does not save the run.
  WriteBytes(dir_.path() / "kankyo5.dat", "2\r\n*.TXT\r\n[X\r\n");
  Result r = Run({"dupes"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("[X"), std::string::npos) << r.err;
}

TEST_F(ZumoraSearch, AnUnreadableDiskIsReportedAfterTheRowsOfTheOthers) {
  fs::remove(dir_.path() / "A" / "file.dat");
  for (const char* command : {"search", "dupes"}) {
    std::vector<std::string> args = {command};
    if (args[0] == "search") args.push_back("*.doc");
    Result r = Run(args);
    EXPECT_EQ(r.status, kExitFailure);
    // Without A, Y.DOC is left on C alone, so search still lists it but dupes does not; X.DOC
    // remains a pair on C and b.
    EXPECT_EQ(r.out, args[0] == "search" ? "X.DOC\tC\t\\\t\nY.DOC\tC\t\\\t表\nX.DOC\tb\t\\\t\n"
                                         : "X.DOC\tC\t\\\t\nX.DOC\tb\t\\\t\n");
    EXPECT_NE(r.err.find("A: A/file.dat"), std::string::npos) << r.err;
  }
}

TEST_F(ZumoraSearch, APendingChangeIsSaidAndNothingRead) {
  WriteBytes(dir_.path() / "catalog;journal", "catalog-journal 1\nop rename\n");
  // The first element spells out its type because a bare braced list gives the loop no element
  // type to deduce.
  for (std::vector<std::string> args : {std::vector<std::string>{"search", "*"}, {"dupes"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("catalog;journal"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vu::cli
