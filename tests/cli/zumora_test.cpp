/*
 * Checks what the reading commands print for a good catalog and how they report a damaged or
 * missing one. The fixture writes a sample disk, a test may then replace the bytes of
 * filebase.dat, dir.dat or file.dat, and the command runs in process on that folder. Results are
 * judged by standard output, the error stream and the exit status: 0 for success, 1 for a catalog
 * that cannot be used as asked, 2 for wrong arguments or a missing data directory. The usage tests
 * start from a bare folder without the sample.
 */
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vu::cli {
namespace {

using catalog::fixture::DirRecordBytes;
using catalog::fixture::FileRecordBytes;
using catalog::fixture::IndexEntryBytes;
using catalog::fixture::TempDir;
using catalog::fixture::WriteBytes;

// Inside this unnamed namespace a plain `Zumora` finds this function and hides the one in vu::cli.
// The call here, and those below that pass a path as a string, therefore need the full name.
Result Zumora(const TempDir& dir, std::vector<std::string> args) { return ::vu::cli::Zumora(dir.str(), std::move(args)); }

class ZumoraTest : public ::testing::Test {
 protected:
  void SetUp() override { catalog::fixture::WriteSampleDisk(dir_.path()); }
  std::filesystem::path Disk() const { return dir_.path() / catalog::fixture::kDiskNameUtf8; }
  TempDir dir_;
  const std::string disk_ = catalog::fixture::kDiskNameUtf8;
};

TEST_F(ZumoraTest, ListsDisksAndGenres) {
  Result r = Zumora(dir_, {"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "DOSツール\tFD\t3\t4\t1457664\t1000000\t1997/05/12\n"
            "EMPTY\tCD\t0\t0\t0\t0\t1998/01/01\n");
  r = Zumora(dir_, {"genres"});
  // FD comes before CD, so the genres follow the index and are not sorted.
  EXPECT_EQ(r.out, "FD\nCD\n");
}

TEST_F(ZumoraTest, ShowsTheTreeAndTheFilesOfADirectory) {
  Result r = Zumora(dir_, {"tree", disk_});
  EXPECT_EQ(r.status, 0) << r.err;
  // In dir.dat BIN is the last record, after UTIL. It is shown under DOS because the tree follows
  // the parent numbers and not the order of the records.
  EXPECT_EQ(r.out, "a:\n  DOS\n    BIN\n  UTIL\n");
  EXPECT_EQ(Zumora(dir_, {"tree", "EMPTY"}).out, "q:\n");

  // A path may end with a separator or not, start without one, and use "/" in place of "\\". The
  // last two BIN forms must give the same listing.
  const std::pair<const char*, const char*> listings[] = {
      {"\\", "README.TXT\t1234\t97/05/12\t\n表示.LZH\t56789\t97/05/13\t\n"},
      {"\\UTIL", "ソフト一覧.TXT\t42\t98/01/02\tソフトの一覧\n"},
      {"\\DOS\\BIN\\", "LHA.EXE\t40000\t96/12/31\t\n"},
      {"DOS/BIN", "LHA.EXE\t40000\t96/12/31\t\n"},
      {"\\DOS", ""},  // a directory without files
  };
  for (auto [path, expected] : listings) {
    r = Zumora(dir_, {"ls", disk_, path});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    EXPECT_EQ(r.out, expected) << path;
  }
  EXPECT_EQ(Zumora(dir_, {"ls", disk_}).out, "README.TXT\t1234\t97/05/12\t\n表示.LZH\t56789\t97/05/13\t\n");
  EXPECT_EQ(Zumora(dir_, {"ls", "EMPTY"}).out, "");

  r = Zumora(dir_, {"ls", disk_, "\\WINDOWS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ディレクトリ \\WINDOWS\\ はありません"), std::string::npos) << r.err;
}

TEST_F(ZumoraTest, DumpsEveryRecord) {
  Result r = Zumora(dir_, {"dump", disk_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The lengths count characters, not bytes: ソフト一覧.TXT is 9 and its title 6. BIN has LastFile 4
  // and the directory before it 3, so its files are 4-4. DOS has LastFile 2, the same as the root,
  // so its range is empty and shown as "-".
  for (const char* line : {"Name\tDOSツール\n", "FreeBytes\t1000000\n", "records\t4\n",
                           "4\t3\tBIN\t3\t4\t1\t\\DOS\\BIN\\\t4-4\n", "2\t1\tDOS\t3\t2\t0\t\\DOS\\\t-\n",
                           "3\tソフト一覧.TXT\t9\tソフトの一覧\t6\t98/01/02\t2\t42\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("! "), std::string::npos) << r.out;
}

// Each damaged catalog gives a clear error and a non-zero exit.
TEST_F(ZumoraTest, ReportsEveryKindOfDamage) {
  // Four records in directory order: two in the root (0), none in DOS (1), one in UTIL (2) and one
  // in BIN (3). This agrees with the LastFile values 2, 2, 3 and 4 that the cases below change one
  // at a time.
  const std::string good_files = FileRecordBytes("README.TXT", 10, "", 0, "97/05/12", 0, 1) +
                                 FileRecordBytes("B.TXT", 5, "", 0, "97/05/12", 0, 1) +
                                 FileRecordBytes("C.TXT", 5, "", 0, "97/05/12", 2, 1) +
                                 FileRecordBytes("D.TXT", 5, "", 0, "97/05/12", 3, 1);
  const std::string root = DirRecordBytes("a:", 2, 2, 0);
  struct Case {
    const char* what;
    std::string index;     // empty: keep the sample's
    std::string dir_dat;   // empty: keep
    std::string file_dat;  // empty: keep
    std::vector<std::string> args;
    const char* error;
  };
  // A good first entry, so that in the first case the fault is in the entry after it.
  const std::string sample_index = IndexEntryBytes(catalog::fixture::kDiskName, 3, 4, 1457664, 1000000, "FD", "1997/05/12");
  const std::string disk = disk_;
  // The cut file.dat has 2 * 330 + 10 = 670 bytes, which is two whole records and a piece of the
  // third. In the cycle DOS has BIN (3) as its parent and BIN has DOS (1). The parent 700 belongs
  // to UTIL, yet listing \DOS\BIN must fail too, so the table is checked beyond the path asked
  // for.
  const Case cases[] = {
      {"index cut short", sample_index + "X\r\n 1 \r\n", "", "", {"list"}, "途中で切れています"},
      {"number line not a number", "X\r\n 1 \r\n many \r\n 0 \r\n 0 \r\nCD\r\n1997/05/12\r\n", "", "", {"genres"},
       "FileCount"},
      {"file.dat shorter than FileCount", "", "", good_files.substr(0, 2 * 330 + 10), {"ls", disk, "\\UTIL"},
       "2 件分しかありません"},
      {"negative NameLen", "", "", FileRecordBytes("A", -3, "", 0, "", 0, 1) + good_files.substr(330),
       {"ls", disk}, "NameLen"},
      {"TitleLen negative", "", "", FileRecordBytes("A", 1, "T", -1, "", 0, 1) + good_files.substr(330),
       {"ls", disk}, "TitleLen"},
      {"LastFile going down", "",
       root + DirRecordBytes("DOS", 3, 1, 0) + DirRecordBytes("UTIL", 4, 3, 0) + DirRecordBytes("BIN", 3, 4, 1), "",
       {"ls", disk, "\\DOS"}, "より小さく"},
      {"LastFile past the records", "",
       root + DirRecordBytes("DOS", 3, 2, 0) + DirRecordBytes("UTIL", 4, 3, 0) + DirRecordBytes("BIN", 3, 9, 1), "",
       {"ls", disk, "\\DOS\\BIN"}, "を超えています"},
      {"parent cycle", "",
       root + DirRecordBytes("DOS", 3, 2, 3) + DirRecordBytes("UTIL", 4, 3, 0) + DirRecordBytes("BIN", 3, 4, 1), "",
       {"tree", disk}, "循環"},
      {"parent out of range", "",
       root + DirRecordBytes("DOS", 3, 2, 0) + DirRecordBytes("UTIL", 4, 3, 700) + DirRecordBytes("BIN", 3, 4, 1), "",
       {"ls", disk, "\\DOS\\BIN"}, "Parent (700)"},
      {"dir.dat shorter than DirCount", "", root + DirRecordBytes("DOS", 3, 2, 0), "", {"tree", disk},
       "件しかありません"},
      {"more directories than a disk holds", IndexEntryBytes(catalog::fixture::kDiskName, 2001, 4, 0, 0, "FD", "1997/05/12"),
       "", "", {"tree", disk}, "上限 2000"},
      {"DirNo out of range", "", "",
       good_files.substr(0, 3 * 330) + FileRecordBytes("D.TXT", 5, "", 0, "97/05/12", 99, 1), {"dump", disk},
       "1 件の問題"},
      {"disk named ..", IndexEntryBytes("..", 0, 0, 0, 0, "CD", "1997/05/12"), "", "", {"ls", ".."}, "使えません"},
      {"disk named with a slash", IndexEntryBytes("../x", 0, 0, 0, 0, "CD", "1997/05/12"), "", "", {"dump", "../x"},
       "使えません"},
      {"disk not in the index", "", "", "", {"tree", "NOSUCH"}, "索引にありません"},
  };
  for (const auto& c : cases) {
    // Writes the sample again, so that damage from the case before does not cause this one's
    // error.
    catalog::fixture::WriteSampleDisk(dir_.path());
    if (!c.index.empty()) WriteBytes(dir_.path() / "filebase.dat", c.index);
    if (!c.dir_dat.empty()) WriteBytes(Disk() / "dir.dat", c.dir_dat);
    if (!c.file_dat.empty()) WriteBytes(Disk() / "file.dat", c.file_dat);
    Result r = Zumora(dir_, c.args);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.err.rfind("zumora: ", 0), 0u) << c.what << ": " << r.err;
  }
}

// Expects exactly three problems: the NameLen of -3, the wrong DirNo of C, and 3 records where the
// index says 4. C is record 3, which LastFile puts in directory 2, but its DirNo says 1.
TEST_F(ZumoraTest, DumpMarksProblemsAndGoesOn) {
  WriteBytes(Disk() / "file.dat", FileRecordBytes("A", -3, "", 0, "", 0, 1) +
                                      FileRecordBytes("B", 1, "", 0, "97/05/12", 0, 1) +
                                      FileRecordBytes("C", 1, "", 0, "97/05/12", 1, 1));  // one short, DirNo wrong
  Result r = Zumora(dir_, {"dump", disk_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("! "), std::string::npos);
  EXPECT_NE(r.out.find("NameLen"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2\tB\t1\t\t0\t97/05/12\t0\t1\n"), std::string::npos) << r.out;  // read on past the bad one
  EXPECT_NE(r.out.find("LastFile から決まるディレクトリ (2)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FileCount 4 に対して 3 件しかありません"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("3 件の問題があります"), std::string::npos) << r.err;
}

TEST_F(ZumoraTest, ReadsForeignLineEndsAndKeepsTheTerminalSafe) {
  WriteBytes(dir_.path() / "filebase.dat",
             "EVIL\x1b[2J\n 0 \n 0 \n 0 \n 0 \nCD\n1997/05/12\n\n\n");  // LF only, empty lines at the end
  Result r = Zumora(dir_, {"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // ESC [2J would clear the screen if it were printed as it is, so the escape byte comes out as
  // the visible text \x1B.
  EXPECT_EQ(r.out, "EVIL\\x1B[2J\tCD\t0\t0\t0\t0\t1997/05/12\n");
}

TEST(ZumoraUsage, HelpAndBadArguments) {
  TempDir dir;
  Result r = Zumora(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* name : {"list", "genres", "tree DISK", "ls [--masks] DISK [PATH]", "dump DISK"}) {
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
  }
  r = Zumora(dir, {"ls", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("zumora [-C DATADIR] ls [--masks] DISK [PATH]"), std::string::npos) << r.out;

  // No command, an unknown command and an unknown option are all usage errors.
  EXPECT_EQ(Zumora(dir, {}).status, 2);
  EXPECT_EQ(Zumora(dir, {"frobnicate"}).status, 2);
  EXPECT_EQ(Zumora(dir, {"--bogus", "list"}).status, 2);
  r = Zumora(dir, {"tree"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("使い方"), std::string::npos);

  // The arguments are right here and the folder exists, so the missing index gives 1 and not 2.
  r = Zumora(dir, {"list"});  // no index in this folder
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("filebase.dat がありません"), std::string::npos) << r.err;
}

// Every subcommand, reader or writer, names a data directory that is not
// there and creates nothing.
TEST(ZumoraUsage, MissingDataDirectoryIsNamedByEverySubcommand) {
  TempDir dir;
  WriteBytes(dir.path() / "plain-file", "x");
  // The names come from the help text, so a subcommand added to its table is tested without a
  // change here.
  std::istringstream help(Zumora(dir, {"--help"}).out);
  std::vector<std::string> names;
  bool in_table = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "COMMAND:") in_table = true;
    else if (line.empty()) in_table = false;
    else if (in_table) names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // If the layout of the help changed and no names were found, the loops below would pass without
  // running anything.
  ASSERT_GT(names.size(), 15u);
  for (const std::string leaf : {"missing", "plain-file"}) {
    const std::string data = (dir.path() / leaf).string();
    for (const auto& name : names) {
      // The four extra arguments do not suit each command, and a usage error would give 2 as well.
      // The exact message shows that the directory is checked first.
      Result r = ::vu::cli::Zumora(data, {name, "A", "B", "C", "D"});
      EXPECT_EQ(r.status, 2) << name;
      EXPECT_EQ(r.err, "zumora: データディレクトリがありません: " + data + "\n") << name;
      EXPECT_EQ(r.out, "") << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  // Help needs no catalog.
  EXPECT_EQ(::vu::cli::Zumora((dir.path() / "missing").string(), {"ls", "--help"}).status, 0);
}

}  // namespace
}  // namespace vu::cli
