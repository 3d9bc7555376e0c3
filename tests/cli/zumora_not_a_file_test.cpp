// Every file the catalog opens, with a FIFO, a socket, a folder, a dangling
// link or a link to /dev/zero in its place, against every command: each
// answers within a second, a refusal names the file, and a refusal changes
// nothing (a killed writer's temporary name aside, which recovery clears).
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/not_a_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <tuple>
#include <utility>
#include <set>

namespace vu::cli {
namespace {

using namespace catalog::fixture;
namespace sfs = std::filesystem;

const std::string kDisk = kDiskNameUtf8;

// The files, relative to the data directory, and whether recovery removes
// what it finds there (a temporary name of a writer).
struct CatalogName {
  std::string path;
  bool temporary = false;
};
const CatalogName kNames[] = {
    {"filebase.dat"},       {"kankyo.dat"},         {"kankyo5.dat"},
    {"catalog;journal"},    {"catalog;lock"},       {"catalog;journal;tmp", true},
    {"56789123.tmp", true}, {"12345678.tmp", true}, {kDisk + "/file.dat"},
    {kDisk + "/dir.dat"},   {kDisk + "/wide.dat"},  {kDisk + "/file.dat;new", true},
};

class ZumoraNotAFile : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path() / "data";
    WriteSampleDisk(data_);
    WriteBytes(data_ / "kankyo.dat", "2\r\n*.TXT\r\n");
    WriteBytes(data_ / "kankyo5.dat", "1\r\n");
    WriteExportedSample(dir_.path() / "exported", "COPY");
    WriteBytes(dir_.path() / "tree" / "a.txt", "a");
    sfs::create_directories(dir_.path() / "out");
  }

  std::vector<std::vector<std::string>> Commands() const {
    const std::string out = (dir_.path() / "out").string();
    return {
        {"list"},
        {"genres"},
        {"tree", kDisk},
        {"ls", kDisk},
        {"ls", "--masks", kDisk},
        {"listing", kDisk},
        {"dump", kDisk},
        {"search", "*"},
        {"search", "--title", "*"},
        {"dupes"},
        {"masks"},
        {"masks", "--dup"},
        {"masks", "add", "*.DOC"},
        {"masks", "mode", "3"},
        {"masks", "remove", "*.TXT"},
        {"masks", "--dup", "mode", "2"},
        {"check"},
        {"repair"},
        {"rename", kDisk, "RENAMED"},
        {"title", kDisk, "\\", "README.TXT", "NEW TITLE"},
        {"add-file", kDisk, "\\", "NEW.TXT"},
        {"remove-file", kDisk, "\\", "README.TXT"},
        {"delete", "EMPTY"},
        {"export", kDisk, out},
        {"import", (dir_.path() / "exported").string()},
        {"scan", "--genre", "G", "--title", "SCANNED", (dir_.path() / "tree").string()},
    };
  }

  TempDir dir_;
  sfs::path data_;
};

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

bool Starts(const std::vector<std::string>& args, std::initializer_list<const char*> head) {
  std::size_t i = 0;
  for (const char* h : head) {
    if (i >= args.size() || args[i] != h) return false;
    ++i;
  }
  return true;
}

// Whether `args` must be refused with `kind` at `name`: the index and a
// journal stop every command that needs them; the disk's record files stop
// those that read them; a mask file stops its own commands, unless it is
// a dangling link, which reads as a missing file (mode 1, no patterns);
// the lock stops every writer.
bool MustFail(const std::string& name, NotAFile kind, const std::vector<std::string>& args) {
  const bool masks = args[0] == "masks";
  const bool dup = Starts(args, {"masks", "--dup"});
  if (name == "filebase.dat") return !masks;
  if (name == "catalog;journal") return args[0] != "repair";
  if (name == kDisk + "/file.dat") return Starts(args, {"ls"}) || args[0] == "dump" || args[0] == "check";
  if (name == kDisk + "/dir.dat") return args[0] == "tree" || Starts(args, {"ls"}) || args[0] == "check";
  if (name == "kankyo.dat" && kind != NotAFile::DanglingLink) return masks && !dup;
  if (name == "kankyo5.dat" && kind != NotAFile::DanglingLink) return dup;
  if (name == "catalog;lock") {
    static const std::set<std::string> writers = {"rename", "title", "add-file", "remove-file", "delete",
                                                  "import", "scan",   "repair"};
    return writers.count(args[0]) > 0 || (masks && args.size() > (dup ? 2u : 1u));
  }
  return false;
}

TEST_F(ZumoraNotAFile, EveryCommandAnswersAtOnceNamesTheFileAndChangesNothing) {
  const sfs::path nowhere = dir_.path() / "nowhere";
  const auto pristine = dir_.path() / "pristine";
  sfs::copy(data_, pristine, sfs::copy_options::recursive);
  for (const auto& name : kNames) {
    for (NotAFile kind : kNotAFiles) {
      for (const auto& args : Commands()) {
        SCOPED_TRACE(name.path + " as " + NotAFileName(kind) + ": zumora " + Joined(args));
        std::map<std::string, std::string> before;
        auto run = [&] {
          sfs::remove_all(data_);
          sfs::remove_all(dir_.path() / "out");
          sfs::create_directories(dir_.path() / "out");
          sfs::copy(pristine, data_, sfs::copy_options::recursive);
          PutNotAFile(data_ / name.path, kind, nowhere);
          before = SafeSnapshot(data_);
          const auto start = std::chrono::steady_clock::now();
          Result r = Zumora(data_.string(), args);
          return std::pair{r, std::chrono::steady_clock::now() - start};
        };
        auto [r, took] = run();
        // A command that blocks never returns; one slowed by the flushes of
        // a busy machine gets a second try.
        if (took >= std::chrono::seconds(1)) std::tie(r, took) = run();
        EXPECT_LT(took, std::chrono::seconds(1));
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
        EXPECT_FALSE(sfs::exists(sfs::symlink_status(nowhere))) << "written through the link";
        if (MustFail(name.path, kind, args)) {
          EXPECT_EQ(r.status, 1) << r.out << r.err;
        }
        if (r.status == 0) continue;

        const std::string file = sfs::path(name.path).filename().string();
        EXPECT_NE((r.err + r.out).find(file), std::string::npos) << r.out << r.err;
        auto after = SafeSnapshot(data_);
        auto expected = before;
        if (name.temporary) {
          // Recovery clears a writer's temporary name, whatever stands there.
          after.erase(name.path);
          expected.erase(name.path);
        }
        EXPECT_EQ(after, expected) << r.err;
      }
    }
  }
}

// What the user met: a FIFO as the journal blocked every command.
TEST_F(ZumoraNotAFile, AFifoAsTheJournalIsNamedAndRepairClearsIt) {
  PutNotAFile(data_ / "catalog;journal", NotAFile::Fifo, dir_.path() / "nowhere");
  Result r = Zumora(data_.string(), {"list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("catalog;journal"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zumora repair"), std::string::npos) << r.err;

  r = Zumora(data_.string(), {"rename", kDisk, "X"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("catalog;journal: 普通のファイルではありません (FIFO)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zumora repair"), std::string::npos) << r.err;

  r = Zumora(data_.string(), {"repair"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "catalog;journal: 普通のファイルではありません (FIFO)\n"
            "使えない変更記録を catalog;journal.damaged として脇へ移しました\n"
            "問題はありません\n");
  EXPECT_TRUE(sfs::is_fifo(data_ / "catalog;journal.damaged"));
  r = Zumora(data_.string(), {"list"});
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace vu::cli
