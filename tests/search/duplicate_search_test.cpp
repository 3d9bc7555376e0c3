// DuplicateSearch: the groups of equal names and their order, the modes of
// the options, names that differ only in case or width, the two codes of
// one character, the phases and their progress, faults, the rows listed
// all at once in parts, and random catalogs against the quadratic
// comparison over whole decoded records.
#include "search/duplicate_search.h"

#include "tests/search/search_fixture.h"

#include <gtest/gtest.h>

#include <random>

#include "catalog/record_files.h"
#include "platform/text/cp932.h"

namespace vu::search {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

// A pattern that does not compile fails the test here, but the request is still returned and the
// test goes on with it. Left at 0, `threads` leaves the number of workers to the search.
DuplicateSearchRequest Request(int mode, const std::vector<std::string>& patterns, std::vector<SearchDisk> disks, int threads = 0) {
  DuplicateSearchRequest request;
  request.mode = mode;
  EXPECT_TRUE(browse::MaskSet::Compile(patterns, request.masks));
  request.disks = std::move(disks);
  request.threads = threads;
  return request;
}

// Every test gets a temporary folder and a catalog of its own, so one may overwrite or damage its
// disks without touching the next. Tests that need other disks call WriteCatalog again on the same
// folder and then name those disks in their request.
class DuplicateSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disks_ = {
        {"A", {}, {{"README.TXT", 0, "on A"}, {"ONCE.TXT", 0, ""}, {"readme.txt", 0, ""}}},
        {"B", {}, {{"X.DOC", 0, ""}, {"README.TXT", 0, ""}}},
        {"C",
         {{"DOS", 0}, {"BIN", 1}},
         {{"X.DOC", 0, ""}, {"\x82\x77.DOC", 0, ""}, {"README.TXT", 1, "c1"}, {"README.TXT", 2, "c2"}}},
    };
    WriteCatalog(dir_.path(), disks_);
  }

  // Runs one search to its end and gives its rows as "name|disk|directory|title". The faults are
  // copied only after the last step, so those met in any phase are among them.
  std::vector<std::string> Dupes(DuplicateSearchRequest request, std::vector<DiskFault>* faults = nullptr) {
    auto s = DuplicateSearch::Start(store_, std::move(request));
    std::vector<std::string> lines = Lines(RunToEnd(*s));
    if (faults) *faults = s->faults();
    return lines;
  }

  // Must stay above `store_`: members are initialised in the order of their declaration, and the
  // store is built from this folder's path.
  TempDir dir_;
  catalog::CatalogStore store_{dir_.str()};
  std::vector<FixtureDisk> disks_;
};

// README.TXT leads because it is A's first record, while X.DOC is first met on B. Within a group
// the rows follow the disks as requested, then the records of each disk.
TEST_F(DuplicateSearchTest, GroupsComeInTheOrderOfTheirFirstNameEachWithEveryOccurrence) {
  // README.TXT and readme.txt differ; ONCE.TXT and Ｘ.DOC occur once.
  const std::vector<std::string> all = {
      "README.TXT|A|\\|on A", "README.TXT|B|\\|", "README.TXT|C|\\DOS\\|c1", "README.TXT|C|\\DOS\\BIN\\|c2",
      "X.DOC|B|\\|",          "X.DOC|C|\\|",
  };
  struct Case {
    const char* what;
    int mode;
    std::vector<std::string> patterns;
    std::vector<std::string> rows;
  } cases[] = {
      {"every name", 1, {}, all},
      {"mode 3 without patterns is every name", 3, {}, all},
      {"mode 2 without patterns is none", 2, {}, {}},
      {"only *.doc, in any case", 2, {"*.doc"}, {"X.DOC|B|\\|", "X.DOC|C|\\|"}},
      {"all but *.TXT and *.DOC", 3, {"*.TXT", "*.DOC"}, {}},
      {"all but *.txt", 3, {"*.txt"}, {"X.DOC|B|\\|", "X.DOC|C|\\|"}},
      {"a mode outside 1 to 3 is every name", 7, {"*.TXT"}, all},
  };
  for (const auto& c : cases) {
    // The rows must not depend on how many workers read the disks, so each case runs with one and
    // with two.
    for (int threads : {1, 2}) {
      EXPECT_EQ(Dupes(Request(c.mode, c.patterns, DisksOf(disks_), threads)), c.rows) << c.what << ", threads " << threads;
    }
  }
}

// B.TXT occurs as records 2 and 5 of 5. If the last record were missed, it would occur once and
// its whole group would vanish, not just one row.
TEST_F(DuplicateSearchTest, OneDiskFindsTheNamesItHoldsTwiceAndTheLastRecordCounts) {
  WriteCatalog(dir_.path(), {{"S", {{"SUB", 0}}, {{"A.TXT", 0, ""}, {"B.TXT", 0, ""}, {"A.TXT", 1, ""}, {"A.TXT", 1, ""}, {"B.TXT", 1, ""}}}});
  EXPECT_EQ(Dupes(Request(1, {}, {{"S", 5}})),
            (std::vector<std::string>{"A.TXT|S|\\|", "A.TXT|S|\\SUB\\|", "A.TXT|S|\\SUB\\|", "B.TXT|S|\\|", "B.TXT|S|\\SUB\\|"}));
}

TEST_F(DuplicateSearchTest, TwoCodesOfOneCharacterAreOneName) {
  // 0x8754 and 0xFA4A both decode to Ⅰ; ｒ and r, Ａ and A stay apart.
  WriteCatalog(dir_.path(), {{"N", {}, {{"\x87\x54.TXT", 0, ""}, {"\xfa\x4a.TXT", 0, ""}, {"\x82\x60", 0, ""}, {"A", 0, ""}}}});
  // Names are compared as decoded text, not as bytes: the first two records differ in their bytes
  // and still form a group. The other two are Ａ and A, which would be a second group if width were
  // ignored.
  EXPECT_EQ(Dupes(Request(1, {}, {{"N", 4}})), (std::vector<std::string>{"Ⅰ.TXT|N|\\|", "Ⅰ.TXT|N|\\|"}));
}

TEST_F(DuplicateSearchTest, PhasesAndTheirProgressEndWithTheBarFull) {
  auto s = DuplicateSearch::Start(store_, Request(1, {}, DisksOf(disks_)));
  SearchStep step;
  while (s->phase() == DuplicateSearch::Phase::Reading) {
    step = s->Step(SIZE_MAX, std::chrono::milliseconds(20));
    EXPECT_TRUE(step.rows.empty());  // the list fills only while comparing
  }
  // 3 + 2 + 4 records: mode 1 drops none, and names that occur once are collected too, since only
  // the comparison can tell that they are single.
  EXPECT_EQ(s->collected(), 9u);
  std::vector<SearchRow> rows;
  // Below any percentage, so that a first step at 0 passes the check that progress never goes
  // back.
  int last = -1;
  while (!step.finished) {
    // At most one row a step, so the six rows are spread over several steps and the progress is
    // seen between them.
    step = s->Step(1);
    EXPECT_GE(step.progress.Percent(), last);
    last = step.progress.Percent();
    rows.insert(rows.end(), step.rows.begin(), step.rows.end());
  }
  EXPECT_EQ(last, 100);
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(s->phase(), DuplicateSearch::Phase::Finished);
}

TEST_F(DuplicateSearchTest, NoRecordsFinishesWithNothing) {
  WriteCatalog(dir_.path(), {{"E", {}, {}}});
  auto s = DuplicateSearch::Start(store_, Request(1, {}, {{"E", 0}}));
  EXPECT_TRUE(RunToEnd(*s).empty());
  EXPECT_TRUE(s->faults().empty());
}

// Row i belongs to name i / 3 and disk i % 3. Row 7919, for example, is F2639 on R. As 7919 is no
// multiple of 3, the sampled rows fall on all three disks in turn.
TEST_F(DuplicateSearchTest, ThreeDisksOfTwentyThousandSharedNames) {
  std::vector<FixtureDisk> disks;
  for (const char* name : {"P", "Q", "R"}) {
    FixtureDisk d{name, {}, {}};
    for (int i = 0; i < 20000; ++i) d.files.push_back({"F" + std::to_string(i), 0, ""});
    disks.push_back(d);
  }
  disks.push_back({"Z", {}, {}});  // a disk of 0 files among them
  WriteCatalog(dir_.path(), disks);
  const std::vector<std::string> lines = Dupes(Request(1, {}, DisksOf(disks)));
  ASSERT_EQ(lines.size(), 60000u);
  for (std::size_t i = 0; i < lines.size(); i += 7919) {
    const std::string name = "F" + std::to_string(i / 3);
    EXPECT_EQ(lines[i], name + "|" + "PQR"[i % 3] + "|\\|");
  }
}

TEST_F(DuplicateSearchTest, ListingAllAtOnceInPartsGivesTheRowsOfTheStepsInOrder) {
  // 3 disks of 12,000 names, each name on every disk and every third with
  // a title of its own there: 36,000 rows, in rounds and up to 8 parts of
  // them, whose bounds fall inside groups.
  std::vector<FixtureDisk> disks;
  for (const char* name : {"P", "Q", "R"}) {
    FixtureDisk d{name, {{"SUB", 0}}, {}};
    for (int i = 0; i < 12000; ++i) {
      // 7 and 12,000 share no factor, so i * 7 % 12000 gives each number once per disk, but out of
      // numeric order: i = 1 is F7 and i = 1715 is F5. The first 6,000 records lie in the root,
      // the rest in SUB.
      d.files.push_back({"F" + std::to_string(i * 7 % 12000), i < 6000 ? 0 : 1, i % 3 ? "" : name + std::to_string(i)});
    }
    disks.push_back(d);
  }
  WriteCatalog(dir_.path(), disks);
  const std::vector<std::string> stepped = Dupes(Request(1, {}, DisksOf(disks)));
  ASSERT_EQ(stepped.size(), 36000u);
  struct Case {
    // `rounds` is 36,000 divided by `round_rows`, rounded up: 10,000 gives 4, and 35,999 gives 2,
    // the second with a single row.
    std::size_t parts, round_rows, rounds;
  } cases[] = {{1, DuplicateSearch::kRoundRows, 1}, {3, DuplicateSearch::kRoundRows, 1},
               {8, DuplicateSearch::kRoundRows, 1}, {1000, DuplicateSearch::kRoundRows, 1},
               {3, 10000, 4},  {8, 35999, 2}, {2, 1, 36000}};
  for (const Case& c : cases) {
    auto s = DuplicateSearch::Start(store_, Request(1, {}, DisksOf(disks)));
    while (s->phase() == DuplicateSearch::Phase::Reading) s->Step();
    // Each part appends to a vector of its own, so no part touches another's rows and the order
    // within each is kept.
    std::vector<std::vector<std::string>> got(c.parts);
    std::vector<std::string> all;
    std::size_t rounds = 0;
    s->ListAll(
        c.parts,
        [&](std::size_t part, std::string_view name, std::string_view disk, std::string_view dir, std::string_view title) {
          // The texts come as views and are copied into strings here. at() throws if a part number
          // is not below `c.parts`.
          got.at(part).push_back(std::string(name) + "|" + std::string(disk) + "|" + std::string(dir) + "|" +
                                 std::string(title));
        },
        [&] {
          // Ends a round: the parts are joined by their number, which restores the order of the
          // list, and then emptied. Without the clear, the next round would add these rows again.
          ++rounds;
          for (auto& part : got) {
            all.insert(all.end(), part.begin(), part.end());
            part.clear();
          }
        },
        c.round_rows);
    EXPECT_TRUE(all == stepped) << c.parts << " parts, rounds of " << c.round_rows;
    EXPECT_EQ(rounds, c.rounds) << c.parts << " parts, rounds of " << c.round_rows;
    EXPECT_EQ(s->phase(), DuplicateSearch::Phase::Finished);
    // Once everything is listed, a further step has nothing left to do and must say so at once.
    EXPECT_TRUE(s->Step().finished);
    EXPECT_TRUE(s->faults().empty());
  }
}

// Names run to 144 bytes and titles to 155.
TEST_F(DuplicateSearchTest, NamesAndTitlesLongerThanTheRoomSetAsideForThemKeepTheirTexts) {
  // Each record's name and title fill most of their fields, far more than
  // the search sets aside per record; every row still has both whole.
  std::vector<FixtureDisk> disks = {{"L", {}, {}}, {"M", {}, {}}};
  std::vector<std::string> want;
  for (int i = 0; i < 10000; ++i) {
    const std::string name = std::string(140, 'N') + std::to_string(i);
    // L before M for each name is already the order of the groups, so `want` needs no sorting.
    for (auto& d : disks) {
      const std::string title = d.name + std::string(150, 't') + std::to_string(i);
      d.files.push_back({name, 0, title});
      want.push_back(name + "|" + d.name + "|\\|" + title);
    }
  }
  WriteCatalog(dir_.path(), disks);
  EXPECT_EQ(Dupes(Request(1, {}, DisksOf(disks), 2)), want);
}

TEST_F(DuplicateSearchTest, ADiskThatCannotBeReadIsNamedAndTheRestCompared) {
  // B loses its whole folder and so gives no rows. C loses only its directories, so its rows stay,
  // with an empty directory. X.DOC is then left on C alone and is no longer a duplicate.
  fs::remove_all(dir_.path() / "B");
  fs::remove(dir_.path() / "C" / "dir.dat");
  std::vector<DiskFault> faults;
  EXPECT_EQ(Dupes(Request(1, {}, DisksOf(disks_)), &faults),
            (std::vector<std::string>{"README.TXT|A|\\|on A", "README.TXT|C||c1", "README.TXT|C||c2"}));
  // One fault per disk, though two of C's rows lack their directory. The count is asserted because
  // the lines below index into the list.
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].disk, "B");
  EXPECT_EQ(faults[1].disk, "C");
}

TEST_F(DuplicateSearchTest, OptionsComeFromKankyo5AndABadOneIsNamed) {
  struct Case {
    std::optional<std::string> file;  // nullopt: no kankyo5.dat
    bool ok;
    int mode;
    const char* named;  // a part of the error
  } cases[] = {
      {std::nullopt, true, 1, ""},
      {"", true, 1, ""},
      {"3\r\n*.BAK\r\n*.TMP\r\n", true, 3, ""},
      {"2\r\n[ABC\r\n", false, 1, "[ABC"},
  };
  for (const auto& c : cases) {
    // Clears what the case before wrote; for the case without a file this is all the setup there
    // is.
    fs::remove(dir_.path() / "kankyo5.dat");
    if (c.file) WriteBytes(dir_.path() / "kankyo5.dat", *c.file);
    DuplicateSearchRequest request;
    catalog::Status s = LoadDuplicateOptions(store_, request);
    EXPECT_EQ(s.ok(), c.ok) << s.error;
    if (c.ok) {
      EXPECT_EQ(request.mode, c.mode);
    }
    // An empty `named` is found in any text, so this check has force only for the bad pattern.
    EXPECT_NE(s.error.find(c.named), std::string::npos) << s.error;
  }
  DuplicateSearchRequest request;
  // Naming a missing file directly is an error, whereas LoadDuplicateOptions takes a missing
  // kankyo5.dat as mode 1, as the first case shows.
  EXPECT_FALSE(LoadDuplicateOptionsFile((dir_.path() / "missing.dat").string(), request));
  // One that cannot be read: a folder in its place.
  fs::remove(dir_.path() / "kankyo5.dat");
  fs::create_directory(dir_.path() / "kankyo5.dat");
  EXPECT_FALSE(LoadDuplicateOptions(store_, request));
}

// ---- random catalogs against the quadratic comparison ----

const std::vector<std::string> kNames = {
    "A.TXT", "a.txt", "B.DOC", "\x82\x60.TXT", "A.TXT ", "\x87\x54", "\xfa\x4a", "\x83\x61", "\x83\x41",
    "\x95\x5c.LZH", "README", "readme", "\xb1\xb2", "X", "Y.BAK",
};
// "ア*" must take \x83\x41 but not \x83\x61: the second byte of ヂ is "a", and upper-casing byte by
// byte would turn it into ア.
const std::vector<std::vector<std::string>> kMasks = {{}, {"*.TXT"}, {"A*", "*.doc"}, {"ア*"}, {"?"}, {"[!A-M]*"}};

// What the comparison gives, done as the window first did: each collected
// name against all later ones, a name listed once.
std::vector<SearchRow> Quadratic(const catalog::CatalogStore& store, const std::vector<SearchDisk>& disks, int mode,
                                 const browse::MaskSet& masks) {
  // `disk` indexes both `disks` and `dirs`.
  struct Kept {
    catalog::FileRecord r;
    std::size_t disk;
  };
  std::vector<Kept> kept;
  // The readers stay open past the loop, because a directory is looked up only when its row is
  // written.
  std::vector<catalog::DirRecordReader> dirs(disks.size());
  for (std::size_t d = 0; d < disks.size(); ++d) {
    catalog::FileRecordReader files;
    EXPECT_TRUE(files.Open(store, disks[d].name));
    EXPECT_TRUE(dirs[d].Open(store, disks[d].name));
    for (int n = 1; n <= disks[d].file_count; ++n) {
      catalog::FileRecord r;
      EXPECT_TRUE(files.Read(n, r));
      if (browse::DuplicateSearchChecks(mode, masks, r.Name)) kept.push_back({r, d});
    }
  }
  std::vector<SearchRow> rows;
  auto row = [&](const Kept& k) {
    std::string path;
    EXPECT_TRUE(dirs[k.disk].DirectoryPath(k.r.DirNo, path));
    rows.push_back({k.r.Name, disks[k.disk].name, path, k.r.Title});
  };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    bool listed = false;
    // A name already in the rows had all its occurrences listed at its first one. Without this, a
    // name kept three times would give five rows: three from the first and two more from the
    // second.
    for (const auto& r : rows) listed = listed || r.name == kept[i].r.Name;
    if (listed) continue;
    // The first occurrence is written only when a later equal name turns up, so a single name
    // leaves no row.
    bool open = false;
    for (std::size_t j = i + 1; j < kept.size(); ++j) {
      if (kept[j].r.Name != kept[i].r.Name) continue;
      if (!open) row(kept[i]);
      open = true;
      row(kept[j]);
    }
  }
  return rows;
}

TEST_F(DuplicateSearchTest, RandomCatalogsGiveTheQuadraticComparisonsRows) {
  // A fixed seed, so each run builds the same catalogs and a failing round can be repeated.
  std::mt19937 rng(4242);
  for (int round = 0; round < 10; ++round) {
    TempDir data;
    catalog::CatalogStore store(data.str());
    // Counts across all disks of a round, so no two titles are alike, and rows of one name that
    // come in the wrong order show up wherever they carry a title.
    int made = 0;
    const std::vector<SearchDisk> disks = WriteRandomDisks(data.path(), rng, 4, 2, 120, [&](std::mt19937& r, int dirs) {
      const std::string& n = kNames[r() % kNames.size()];
      const std::string title = r() % 4 ? "" : "T" + std::to_string(made++);
      return FileRecordBytes(n, Chars(n), title, Chars(title), "97/05/12", static_cast<int>(r() % (dirs + 1)), 1);
    });
    for (int mode = 1; mode <= 3; ++mode) {
      const auto& patterns = kMasks[rng() % kMasks.size()];
      DuplicateSearchRequest request = Request(mode, patterns, disks);
      const std::vector<std::string> want = Lines(Quadratic(store, disks, mode, request.masks));
      for (int threads : {1, 3}) {
        // Start takes the request over, so each thread count needs its own copy.
        DuplicateSearchRequest s = request;
        s.threads = threads;
        auto search = DuplicateSearch::Start(store, std::move(s));
        EXPECT_EQ(Lines(RunToEnd(*search)), want) << "round " << round << " mode " << mode << " threads " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace vu::search
