// Rescanning a disk: the difference and the titles it carries (a table of
// old and new disks in memory), the records kept for lost titles, and the
// rescan of a real folder: taken, refused when another writer changed the
// disk meanwhile, and a walk that does not finish, which changes nothing.
#include "catalog/rescan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "browse/file_titles.h"
#include "catalog/catalog_check.h"
#include "catalog/disk_layout.h"
#include "catalog/file_records.h"
#include "catalog/disk_edit.h"
#include "tests/catalog/catalog_fixture.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;

// One record of a disk in memory: a path from the root ("\A\x.txt"), or a
// folder alone ("\A\").
struct Rec {
  std::string path;
  // The defaults match what most rows spell out in full, so a record given by its path alone in
  // the new disk counts as unchanged against an old one of size 1 and date 97/01/01.
  std::int64_t size = 1;
  std::string date = "97/01/01";
  std::string title = {};
};

// Builds the disk in two passes: folders are numbered as paths first mention them while files
// gather per folder, then the files are laid out folder by folder. Records may therefore be listed
// in any order, and files of one folder still end up side by side.
WideDisk Disk(const std::vector<Rec>& recs) {
  WideDisk w;
  w.dirs.push_back(MakeDirRecord("a:", 0, 0));
  // Keys are folder paths with a leading backslash and no trailing one; the root is the exception,
  // already present as number 0.
  std::map<std::string, int> folder_of{{"", 0}};
  std::vector<std::vector<FileRecord>> files(1);
  auto folder = [&](const std::string& path) {  // "A\B" → its number, made as needed
    int at = 0;
    std::string so_far;
    std::size_t from = 0;
    while (from < path.size()) {
      std::size_t end = path.find('\\', from);
      if (end == std::string::npos) end = path.size();
      so_far += "\\" + path.substr(from, end - from);
      // The number is taken before the record is pushed, so it equals the index the new record
      // gets. For a known path emplace changes nothing and hands back the number given earlier.
      // dirs and files must grow together, since both are indexed by it.
      auto [it, fresh] = folder_of.emplace(so_far, static_cast<int>(w.dirs.size()));
      if (fresh) {
        w.dirs.push_back(MakeDirRecord(path.substr(from, end - from), 0, at));
        files.emplace_back();
      }
      at = it->second;
      from = end + 1;
    }
    return at;
  };
  for (const Rec& r : recs) {
    const std::size_t cut = r.path.rfind('\\');
    // For "\A\B\X.TXT" the last backslash is at 4, so the folder part is "A\B". For a file in the
    // root it is at 0, and 0 - 1 would wrap round and turn the file's own name into a folder.
    const int dir = folder(r.path.substr(1, cut == 0 ? 0 : cut - 1));
    // A path that ends in a backslash has no file name after the cut; the call above has already
    // made its folder.
    if (cut + 1 < r.path.size()) {
      files[static_cast<std::size_t>(dir)].push_back(MakeFileRecord(r.path.substr(cut + 1), r.date, dir, r.size, r.title));
    }
  }
  for (std::size_t d = 0; d < files.size(); ++d) {
    for (auto& f : files[d]) w.files.push_back(std::move(f));
    // LastFile is the running total of files up to and including this folder: two files in the
    // root and one in folder 1 give 2 and 3. A folder without files repeats the number before it.
    w.dirs[d].LastFile = static_cast<int>(w.files.size());
  }
  return w;
}

// An empty difference yields no lines, not even the summary, which is what the rows with no
// expected lines rely on. keep_lost only changes how a lost title is marked: "=" for kept instead
// of "!".
std::vector<std::string> Lines(const RescanDiff& d, bool keep_lost = false) {
  std::vector<std::string> out;
  if (!d.empty()) out.push_back(RescanSummary(d));
  for (const auto& c : d.changes) out.push_back(RescanLine(c, keep_lost));
  return out;
}

// The titles of a disk's records, by path.
std::map<std::string, std::string> Titles(const WideDisk& w) {
  std::map<std::string, std::string> out;
  std::vector<std::string> path(w.dirs.size(), "\\");
  for (std::size_t n = 1; n < w.dirs.size(); ++n) {
    // The parent's path must be complete before the child's is built, so a parent needs a lower
    // number than its children. Disk() numbers folders in that order. Paths keep their trailing
    // backslash: "\A\" and "B" give "\A\B\".
    path[n] = path[static_cast<std::size_t>(w.dirs[n].Parent)] + w.dirs[n].Name + "\\";
  }
  // Two records with the same path share one key, and the later title replaces the earlier.
  for (const auto& f : w.files) out[path[static_cast<std::size_t>(f.DirNo)] + f.Name] = f.Title;
  return out;
}

const std::string kLong = std::string(150, 'L');  // what a record keeps of a longer name

struct DiffCase {
  const char* what;
  std::vector<Rec> old_disk;
  // False means the old names are compared as the narrow fields keep them, cut to 150 and with "?"
  // for a character that does not fit; true means they are compared whole.
  bool old_wide;
  std::vector<Rec> new_disk;
  std::vector<std::string> lines;
  std::map<std::string, std::string> titles;  // of the new disk's titled records
};

const DiffCase kDiffCases[] = {
    {"nothing changed but the titles stay",
     {{"\\A.TXT", 1, "97/01/01", "t"}, {"\\D\\"}},
     false,
     {{"\\A.TXT"}, {"\\D\\"}},
     {},
     {{"\\A.TXT", "t"}}},
    {"added, removed, grown and re-dated, with and without titles",
     {{"\\GROW.TXT", 1, "97/01/01", "g"}, {"\\DATE.TXT", 1, "97/01/01", "d"}, {"\\GONE.TXT"}, {"\\GONET.TXT", 1, "97/01/01", "t"},
      {"\\SAME.TXT", 1, "97/01/01", "s"}},
     false,
     {{"\\SAME.TXT"}, {"\\GROW.TXT", 5}, {"\\DATE.TXT", 1, "98/02/02"}, {"\\NEW.TXT"}},
     {"追加 1、削除 2、変更 2、タイトル引き継ぎ 3、失われるタイトル 1", "~ \\DATE.TXT", "- \\GONE.TXT", "! \\GONET.TXT",
      "~ \\GROW.TXT", "+ \\NEW.TXT"},
     {{"\\DATE.TXT", "d"}, {"\\GROW.TXT", "g"}, {"\\SAME.TXT", "s"}}},
    {"a renamed file is removed and added: its title is not guessed",
     {{"\\OLD.TXT", 7, "97/01/01", "t"}},
     false,
     {{"\\NEW.TXT", 7}},
     {"追加 1、削除 1、変更 0、タイトル引き継ぎ 0、失われるタイトル 1", "+ \\NEW.TXT", "! \\OLD.TXT"},
     {}},
    {"a moved file, its folders added and removed",
     {{"\\A\\X.TXT", 1, "97/01/01", "t"}},
     false,
     {{"\\B\\X.TXT"}},
     {"追加 2、削除 2、変更 0、タイトル引き継ぎ 0、失われるタイトル 1", "- \\A\\", "! \\A\\X.TXT", "+ \\B\\", "+ \\B\\X.TXT"},
     {}},
    {"a removed folder takes its files and subfolders",
     {{"\\OLD\\F.TXT", 1, "97/01/01", "f"}, {"\\OLD\\SUB\\"}, {"\\K.TXT"}},
     false,
     {{"\\K.TXT"}},
     {"追加 0、削除 3、変更 0、タイトル引き継ぎ 0、失われるタイトル 1", "- \\OLD\\", "! \\OLD\\F.TXT", "- \\OLD\\SUB\\"},
     {}},
    {"a record added by hand has no file",
     {{"\\HAND", 0, "        ", "by hand"}, {"\\PLAIN", 0, "        "}},
     false,
     {},
     {"追加 0、削除 2、変更 0、タイトル引き継ぎ 0、失われるタイトル 1", "! \\HAND", "- \\PLAIN"},
     {}},
    {"a disk that fits against a wide scan: names as its fields keep them",
     {{"\\?.txt", 1, "97/01/01", "q"}, {"\\" + kLong, 1, "97/01/01", "long"}, {"\\D?\\X", 1, "97/01/01", "x"}},
     false,
     {{"\\ß.txt"}, {"\\" + kLong + "LONGER"}, {"\\Dß\\X"}, {"\\BIG.BIN", 3LL << 30}},
     {"追加 1、削除 0、変更 0、タイトル引き継ぎ 3、失われるタイトル 0", "+ \\BIG.BIN"},
     {{"\\ß.txt", "q"}, {"\\" + kLong + "LONGER", "long"}, {"\\Dß\\X", "x"}}},
    {"a wide disk compares names whole",
     {{"\\?.txt", 1, "97/01/01", "q"}, {"\\ß.txt", 1, "97/01/01", "s"}},
     true,
     {{"\\ß.txt"}},
     {"追加 0、削除 1、変更 0、タイトル引き継ぎ 1、失われるタイトル 1", "! \\?.txt"},
     {{"\\ß.txt", "s"}}},
    {"equal cut names all take the one title",
     {{"\\" + kLong, 1, "97/01/01", "T"}},
     false,
     {{"\\" + kLong + "a"}, {"\\" + kLong + "b"}},
     {"追加 1、削除 0、変更 0、タイトル引き継ぎ 2、失われるタイトル 0", "+ \\" + kLong + "b"},
     {{"\\" + kLong + "a", "T"}, {"\\" + kLong + "b", "T"}}},
    {"equal cut names with different titles carry none",
     {{"\\" + kLong, 1, "97/01/01", "T"}, {"\\" + kLong, 1, "97/01/01", "U"}, {"\\" + kLong, 1, "97/01/01"}},
     false,
     {{"\\" + kLong + "a"}, {"\\" + kLong + "b"}},
     {"追加 1、削除 2、変更 0、タイトル引き継ぎ 0、失われるタイトル 2", "! \\" + kLong, "! \\" + kLong,
      "+ \\" + kLong + "b"},
     {}},
};

// GoogleTest finds this by argument lookup and prints the row's description in place of the raw
// bytes of the struct.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.what; }

class RescanDiffTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(RescanDiffTable, LinesCountsAndTitles) {
  const DiffCase& c = GetParam();
  const WideDisk old_disk = Disk(c.old_disk);
  const RescanComparison r = CompareDisks(old_disk, c.old_wide, Disk(c.new_disk));
  EXPECT_EQ(Lines(r.diff), c.lines);
  std::map<std::string, std::string> titled;
  // Records without a title are dropped here, so a row needs to list only the titled ones.
  for (const auto& [path, title] : Titles(r.carried)) {
    if (!title.empty()) titled[path] = title;
  }
  EXPECT_EQ(titled, c.titles);
  EXPECT_EQ(static_cast<int>(r.lost_records.size()), r.diff.lost);
  // What the new disk is written from keeps the records' invariants.
  DiskFiles files;
  // The lost records are put back before the build, so the folders remade for them are checked
  // along with the scanned ones.
  EXPECT_TRUE(BuildDiskFiles(KeepLostRecords(r, old_disk, c.old_wide), files));
}

// Test names may hold only letters, digits and underscores, so everything else in the description
// becomes "_". Names must also be unique: two descriptions that differ only in punctuation would
// clash.
INSTANTIATE_TEST_SUITE_P(Cases, RescanDiffTable, ::testing::ValuesIn(kDiffCases), [](const auto& info) {
  std::string n = info.param.what;
  for (char& ch : n) {
    // The cast keeps isalnum defined for bytes above 127, which are negative where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

TEST(RescanKeep, LostRecordsStayAtTheEndOfTheirFoldersWhichComeBackAsNeeded) {
  const WideDisk old_disk = Disk({{"\\A\\B\\X.TXT", 1, "97/01/01", "x"}, {"\\C\\Y.TXT", 2, "97/01/01", "y"}, {"\\C\\Z.TXT"}});
  const RescanComparison r = CompareDisks(old_disk, false, Disk({{"\\C\\Z.TXT"}, {"\\C\\W.TXT"}}));
  // The four removals are the folders A and A\B and the files X and Y. Keeping the records changes
  // their mark to "=", but the summary still counts both titles as lost. Z stays, yet carries
  // nothing because it has no title.
  EXPECT_EQ(Lines(r.diff, true), (std::vector<std::string>{"追加 1、削除 4、変更 0、タイトル引き継ぎ 0、失われるタイトル 2",
                                                             "- \\A\\", "- \\A\\B\\", "= \\A\\B\\X.TXT",
                                                             "+ \\C\\W.TXT", "= \\C\\Y.TXT"}));
  const WideDisk kept = KeepLostRecords(r, old_disk, false);
  EXPECT_EQ(Titles(kept), (std::map<std::string, std::string>{
                              {"\\C\\Z.TXT", ""}, {"\\C\\W.TXT", ""}, {"\\C\\Y.TXT", "y"}, {"\\A\\B\\X.TXT", "x"}}));
  // Y after the files the scan found in C; the record keeps its size.
  ASSERT_EQ(kept.files.size(), 4u);
  // The root has no files, so C's records come first: Z and W from the scan at 0 and 1, then Y at
  // 2. X, in the folder that came back, is last.
  EXPECT_EQ(kept.files[2].Name, "Y.TXT");
  EXPECT_EQ(kept.files[2].Size, 2);
  // A kept record comes back as gone at the next rescan.
  const RescanComparison again = CompareDisks(kept, false, Disk({{"\\C\\Z.TXT"}, {"\\C\\W.TXT"}}));
  // W is now on both sides, so nothing is added, while the kept records and their folders are
  // again missing from the scan and give the same four removals.
  EXPECT_EQ(Lines(again.diff, true), (std::vector<std::string>{"追加 0、削除 4、変更 0、タイトル引き継ぎ 0、失われるタイトル 2",
                                                                 "- \\A\\", "- \\A\\B\\", "= \\A\\B\\X.TXT",
                                                                 "= \\C\\Y.TXT"}));
}

// A registered folder with titles, scanned again.
class RescanFolder : public ::testing::Test {
 protected:
  // Registers MINE through a real scan and then gives titles to three of its four files. KEEP.TXT
  // stays untitled, so a rescan that finds everything in place carries three titles.
  void SetUp() override {
    data_ = tmp_.path() / "data";
    disk_ = tmp_.path() / "disk";
    WriteSampleDisk(data_);  // other disks before and after it in the index
    WriteBytes(disk_ / "README.TXT", "r");
    WriteBytes(disk_ / "KEEP.TXT", "k");
    WriteBytes(disk_ / "DOS" / "A.TXT", "a");
    WriteBytes(disk_ / "DOS" / "SUB" / "S.TXT", "s");
    DiskScan scan(store_, {"MINE", "FD", "a:", disk_.string()}, {}, Space());
    // Step returns false on failure as well as on completion, so the state has to be checked after
    // the loop.
    while (scan.Step()) {
    }
    ASSERT_EQ(scan.state(), DiskScan::State::Done);
    // With an entry behind MINE, a rescan that moved its entry to the end of the index would be
    // noticed.
    ASSERT_TRUE(store_.AppendDiskEntry({"LAST", 0, 0, 0, 0, "CD", "1999/01/01"}));
    // The catalog check covers the whole store, so this entry gets its own files too: a root
    // record and an empty file list.
    WriteBytes(data_ / "LAST" / "dir.dat", DirRecordBytes("q:", 2, 0, 0));
    WriteBytes(data_ / "LAST" / "file.dat", "");
    browse::TitleEdit e;
    // The second number is the folder: 0 is the root, 1 is DOS and 2 is DOS\SUB.
    ASSERT_TRUE(browse::SetTitle(store_, "MINE", 0, "README.TXT", "読んで", e));
    ASSERT_TRUE(browse::SetTitle(store_, "MINE", 1, "A.TXT", "エー", e));
    ASSERT_TRUE(browse::SetTitle(store_, "MINE", 2, "S.TXT", "エス", e));
  }

  // Fixed figures replace the real volume's, so tests can expect exact sizes in the index entry.
  // It is static because the lambdas that call it capture nothing.
  static DiskScan::SpaceQuery Space() {
    return [] { return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1457664, 2000}); };
  }

  // Runs the walk to its end but does not take the result. The walk may end Ready or Failed, so
  // callers check the state. Destroying the returned object without a Take drops the rescan and
  // its temporary folder.
  std::unique_ptr<RescanDisk> Walked(DiskScan::Lister lister = {}) {
    auto r = std::make_unique<RescanDisk>(store_, RescanDisk::Params{"MINE", "b:", disk_.string()}, lister, Space());
    // A fixed date, set before the start, that the rewritten index entry is later compared with.
    r->set_today("2030/04/05");
    // An ASSERT macro cannot be used in a function that returns a value, so a failed start is
    // recorded and the code goes on.
    EXPECT_TRUE(r->Start());
    while (r->Step()) {
    }
    return r;
  }

  // The disk's records by path, with their titles.
  std::map<std::string, std::string> DiskTitles() {
    // Opens the disk anew at each call, so the result reflects what a Take or a title edit has
    // just written, whether the disk is narrow or wide.
    DiskForEdit d;
    EXPECT_TRUE(OpenDiskForEdit(store_, "MINE", d));
    WideDisk w;
    EXPECT_TRUE(WholeDisk(d, w));
    return Titles(w);
  }

  void ExpectClean() {
    std::vector<std::string> findings;
    ASSERT_TRUE(CheckCatalog(store_, {}, findings));
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // findings themselves.
    EXPECT_EQ(findings, std::vector<std::string>{});
  }

  bool TempLeft() {
    for (const auto& e : sfs::directory_iterator(data_)) {
      // The rescan's working folder sits beside the disks and its name begins with ";". Only the
      // first character is tested, so names with a semicolon further in do not count.
      if (e.path().filename().string()[0] == ';') return true;
    }
    return false;
  }

  // tmp_ must be declared before store_, whose initializer uses it. store_ spells out the data
  // path itself because data_ is still empty until SetUp runs.
  TempDir tmp_;
  sfs::path data_, disk_;
  CatalogStore store_{(tmp_.path() / "data").string()};
};

TEST_F(RescanFolder, TakenTheTitlesOfFilesThatRemainStayAndTheEntryIsRewrittenInPlace) {
  WriteBytes(disk_ / "NEW.TXT", "n");
  // The file grows from one byte to five, so it counts as changed even if its date stays the same.
  WriteBytes(disk_ / "README.TXT", "grown");
  sfs::remove_all(disk_ / "DOS" / "SUB");
  auto r = Walked();
  ASSERT_EQ(r->state(), RescanDisk::State::Ready);
  EXPECT_EQ(Lines(r->diff()), (std::vector<std::string>{"追加 1、削除 2、変更 1、タイトル引き継ぎ 2、失われるタイトル 1",
                                                          "- \\DOS\\SUB\\", "! \\DOS\\SUB\\S.TXT", "+ \\NEW.TXT",
                                                          "~ \\README.TXT"}));
  // Walked passes "b:" as the new drive; this is the one from the stored root record, which Take
  // replaces.
  EXPECT_EQ(r->old_drive(), "a:");
  ASSERT_EQ(r->Take(false), RescanDisk::TakeResult::Taken);
  EXPECT_EQ(DiskTitles(), (std::map<std::string, std::string>{{"\\README.TXT", "読んで"},
                                                              {"\\KEEP.TXT", ""},
                                                              {"\\NEW.TXT", ""},
                                                              {"\\DOS\\A.TXT", "エー"}}));
  std::vector<DiskEntry> entries;
  ASSERT_TRUE(store_.ReadDiskEntries(entries));
  ASSERT_EQ(entries.size(), 4u);
  // The folder count leaves out the root, so DOS alone gives 1; the files are README, KEEP, NEW
  // and A. The genre FD is not among the rescan's parameters and comes from the old entry.
  EXPECT_EQ(entries[2], (DiskEntry{"MINE", 1, 4, 1457664, 2000, "FD", "2030/04/05"}));
  EXPECT_EQ(entries[3].Name, "LAST");
  DirRecord root;
  // Records are numbered from 1 here, so 1 is the root, which SetTitle calls folder 0.
  ASSERT_TRUE(store_.ReadDirRecord("MINE", 1, root));
  EXPECT_EQ(root.Name, "b:");
  ExpectClean();
  EXPECT_FALSE(TempLeft());
}

TEST_F(RescanFolder, KeptRecordsComeBackAsGoneAtTheNextRescan) {
  sfs::remove_all(disk_ / "DOS" / "SUB");
  auto r = Walked();
  ASSERT_EQ(r->Take(true), RescanDisk::TakeResult::Taken);
  EXPECT_EQ(DiskTitles()["\\DOS\\SUB\\S.TXT"], "エス");
  ExpectClean();
  auto again = Walked();
  EXPECT_EQ(Lines(again->diff(), true),
            (std::vector<std::string>{"追加 0、削除 2、変更 0、タイトル引き継ぎ 2、失われるタイトル 1", "- \\DOS\\SUB\\",
                                      "= \\DOS\\SUB\\S.TXT"}));
}

TEST_F(RescanFolder, ADiskBecomesWideAndNarrowAgainWithItsTitles) {
  // "ß" does not fit the narrow fields, so taking this scan turns the disk wide and writes its
  // extra file.
  WriteBytes(disk_ / "ß.txt", "wide");
  auto r = Walked();
  ASSERT_EQ(r->Take(false), RescanDisk::TakeResult::Taken);
  EXPECT_TRUE(sfs::exists(data_ / "MINE" / kWideFile));
  EXPECT_EQ(DiskTitles()["\\README.TXT"], "読んで");
  ExpectClean();
  browse::TitleEdit e;
  ASSERT_TRUE(browse::SetTitle(store_, "MINE", 0, "ß.txt", "エスツェット", e));
  sfs::remove(disk_ / "ß.txt");
  auto back = Walked();
  // The three titles from SetUp survive the change of form; only the one given to the removed file
  // is lost.
  EXPECT_EQ(Lines(back->diff()), (std::vector<std::string>{
                                     "追加 0、削除 1、変更 0、タイトル引き継ぎ 3、失われるタイトル 1", "! \\ß.txt"}));
  ASSERT_EQ(back->Take(false), RescanDisk::TakeResult::Taken);
  // The names that remain all fit the narrow fields, so the extra file must go; left behind, it
  // would still describe the wide disk.
  EXPECT_FALSE(sfs::exists(data_ / "MINE" / kWideFile));
  EXPECT_EQ(DiskTitles()["\\DOS\\SUB\\S.TXT"], "エス");
  ExpectClean();
  EXPECT_FALSE(TempLeft());
}

TEST_F(RescanFolder, NothingChangedIsAnEmptyDifference) {
  auto r = Walked();
  ASSERT_EQ(r->state(), RescanDisk::State::Ready);
  EXPECT_TRUE(r->diff().empty());
  // Carried titles are not changes: the difference is empty although three titles were matched.
  EXPECT_EQ(r->diff().carried, 3);
}

TEST_F(RescanFolder, AnotherWriterBetweenTheWalkAndTheTakeIsRefusedAndNothingIsWritten) {
  struct Meanwhile {
    const char* what;
    // Makes one write as another writer would, between the walk and the Take, and tells whether it
    // succeeded. The data folder is passed in because the lambdas capture nothing.
    std::function<bool(const CatalogStore&, const sfs::path& data)> change;
  };
  const Meanwhile cases[] = {
      {"a title", [](const CatalogStore& s, const sfs::path&) {
         browse::TitleEdit e;
         return bool(browse::SetTitle(s, "MINE", 0, "KEEP.TXT", "新しい", e));
       }},
      {"a rename", [](const CatalogStore& s, const sfs::path&) { return bool(RenameDiskFolder(s, "MINE", "YOURS")); }},
      {"a delete", [](const CatalogStore& s, const sfs::path&) { return bool(DeleteDiskFolder(s, "MINE")); }},
      {"an added record", [](const CatalogStore& s, const sfs::path&) {
         FileRecordEdit e;
         return bool(AddFileRecord(s, "MINE", 0, "HAND", e));
       }},
      {"a removed record", [](const CatalogStore& s, const sfs::path&) {
         FileRecordEdit e;
         return bool(DeleteFileRecord(s, "MINE", 0, "KEEP.TXT", e));
       }},
      {"another rescan", [](const CatalogStore& s, const sfs::path& data) {
         // This rescan reads the same folder and takes its result first. Agreement on the files
         // does not help the waiting one: the disk it compared with has been replaced.
         RescanDisk other(s, {"MINE", "c:", (data.parent_path() / "disk").string()}, {}, Space());
         if (!other.Start()) return false;
         while (other.Step()) {
         }
         return other.Take(true) == RescanDisk::TakeResult::Taken;
       }},
  };
  WriteBytes(disk_ / "NEW.TXT", "n");
  const auto original = Snapshot(data_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The changes include a rename and a delete, so each case starts again from the first
    // snapshot.
    sfs::remove_all(data_);
    for (const auto& [path, bytes] : original) {
      // Paths ending in "/" are folders; writing the files brings back the folders that hold them.
      if (path.back() != '/') WriteBytes(data_ / path, bytes);
    }
    auto r = Walked();
    ASSERT_EQ(r->state(), RescanDisk::State::Ready);
    ASSERT_TRUE(c.change(store_, data_));
    // Taken after the other writer but before the Take, so the comparison below shows that the
    // refusal kept that writer's work and added nothing.
    auto changed = Snapshot(data_);
    std::erase_if(changed, [](const auto& kv) { return kv.first[0] == ';'; });  // the rescan's own folder
    EXPECT_EQ(r->Take(false), RescanDisk::TakeResult::Changed);
    EXPECT_EQ(r->error(), RescanChangedNotice().text);
    EXPECT_EQ(Snapshot(data_), changed);
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(RescanFolder, AWalkThatDoesNotFinishChangesNothingAndLeavesNoFolder) {
  const auto before = Snapshot(data_);
  // SUB read part-way, SUB gone (the disk removed), "中止" after the first folder, the rescan dropped.
  const fs::FsError errors[] = {fs::FsError::Other, fs::FsError::NotReady};
  for (fs::FsError error : errors) {
    // Lists the real folder and then overrides the outcome for SUB alone, so the walk gets through
    // the other folders first. Copies of this function share one lister through the pointer.
    auto lister = [error, real = std::make_shared<fs::ScanLister>()](const fs::ScanDir& dir,
                                                                     std::vector<fs::DirEntry>& out) {
      fs::ScanOutcome o = real->List(dir, out);
      if (dir.name == "SUB") {
        o.error = error;
        // NotReady stands for a folder that could not be opened at all; with Other it was opened
        // and the reading failed.
        o.opened = error != fs::FsError::NotReady;
      }
      return o;
    };
    auto r = Walked(lister);
    EXPECT_EQ(r->state(), RescanDisk::State::Failed);
    EXPECT_FALSE(r->error().empty());
    EXPECT_FALSE(TempLeft());
  }
  {
    RescanDisk r(store_, {"MINE", "a:", disk_.string()}, {}, Space());
    ASSERT_TRUE(r.Start());
    EXPECT_TRUE(TempLeft());  // held while the walk runs
    r.Step();
    // Cancel has to remove the temporary folder itself, since the check follows while the object
    // is still alive.
    r.Cancel();
    EXPECT_EQ(r.state(), RescanDisk::State::Cancelled);
    EXPECT_FALSE(TempLeft());
  }
  {
    RescanDisk r(store_, {"MINE", "a:", disk_.string()}, {}, Space());
    ASSERT_TRUE(r.Start());
    // Leaving the block in mid-walk puts the clean-up on the destructor.
    r.Step();
  }
  EXPECT_FALSE(TempLeft());
  {
    auto r = Walked();  // walked, never taken
  }
  EXPECT_EQ(Snapshot(data_), before);
  RescanDisk missing(store_, {"NOT THERE", "a:", disk_.string()}, {}, Space());
  // A disk that is not in the index is refused at Start, before anything is written.
  EXPECT_FALSE(missing.Start());
  EXPECT_EQ(Snapshot(data_), before);
}

}  // namespace
}  // namespace vu::catalog
