// NameSearch: which records a pattern finds (case, width and double-byte
// characters), the rows' directories, the order over disks, the faults of
// disks that cannot be read whole, cancelling, and the rows of random
// catalogs (and of wide disks read in pieces by several workers) against a
// plain loop over whole decoded records.
#include "search/name_search.h"

#include "tests/search/search_fixture.h"

#include <gtest/gtest.h>

#include <random>

#include "catalog/disk_layout.h"
#include "catalog/journal.h"
#include "catalog/le_bytes.h"
#include "catalog/record_files.h"
#include "catalog/wide_disk.h"
#include "platform/text/cp932.h"
#include "platform/text/like.h"
#include "platform/text/upper.h"

namespace vu::search {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

const std::string kTable = "\x95\x5c";             // 表: its trail byte is "\"
const std::string kDi = "\x83\x61";                // ヂ: its trail byte is "a"
const std::string kAbcWide = "\x82\x81\x82\x82\x82\x83";  // ａｂｃ
const std::string kWave = "\x81\x60";              // 〜, U+FF5E in the code page

// Disk A: the root with six files, DOS and UTIL under it, BIN under DOS.
FixtureDisk DiskA() {
  return {"A",
          {{"DOS", 0}, {"UTIL", 0}, {"BIN", 1}},
          {{"README", 0, ""},
           {"README.TXT", 0, ""},
           {kTable + ".TXT", 0, ""},
           {kDi + ".TXT", 0, ""},
           {kAbcWide + ".txt", 0, ""},
           {"A" + kWave + "B.TXT", 0, ""},
           {"X.DOC", 2, "xabcx"},
           {"LHA.EXE", 3, "ABC"}}};
}
FixtureDisk DiskB() { return {"B", {}, {{"readme.txt", 0, "b's"}, {"B.TXT", 0, ""}}}; }

class NameSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteCatalog(dir_.path(), {DiskA(), DiskB()}); }

  std::vector<std::string> Find(SearchField field, const std::string& pattern, std::vector<SearchDisk> disks, int threads = 0,
                                std::vector<DiskFault>* faults = nullptr) {
    std::unique_ptr<NameSearch> s;
    catalog::Status st = NameSearch::Start(store_, {field, pattern, std::move(disks), threads}, s);
    EXPECT_TRUE(st) << st.error;
    if (!s) return {};
    std::vector<std::string> lines = Lines(RunToEnd(*s));
    if (faults) *faults = s->faults();
    else EXPECT_TRUE(s->faults().empty()) << s->faults().front().reason;
    return lines;
  }

  TempDir dir_;
  catalog::CatalogStore store_{dir_.str()};
};

TEST_F(NameSearchTest, FindsWhatThePatternFitsWithoutRegardToCaseOrWidth) {
  const std::string table = text::Utf8FromCp932(kTable), di = text::Utf8FromCp932(kDi);
  const std::string wide = text::Utf8FromCp932(kAbcWide), wave = text::Utf8FromCp932(kWave);
  struct Case {
    SearchField field;
    std::string pattern;
    std::vector<std::string> rows;
  } cases[] = {
      // "*.*" wants a full stop: README is not found.
      {SearchField::Name, "*.*",
       {"README.TXT|A|\\|", table + ".TXT|A|\\|", di + ".TXT|A|\\|", wide + ".txt|A|\\|", "A" + wave + "B.TXT|A|\\|",
        "X.DOC|A|\\UTIL\\|xabcx", "LHA.EXE|A|\\DOS\\BIN\\|ABC"}},
      {SearchField::Name, "*.txt",
       {"README.TXT|A|\\|", table + ".TXT|A|\\|", di + ".TXT|A|\\|", wide + ".txt|A|\\|", "A" + wave + "B.TXT|A|\\|"}},
      // One character each, though both are two bytes.
      {SearchField::Name, "?.TXT", {table + ".TXT|A|\\|", di + ".TXT|A|\\|"}},
      // ヂ's trail byte is "a": no byte-wise upper case turns it into ア.
      {SearchField::Name, "ア*", {}},
      {SearchField::Name, "ＡＢＣ*", {wide + ".txt|A|\\|"}},
      // The wave dash typed here is the code page's own.
      {SearchField::Name, "a〜b.txt", {"A" + wave + "B.TXT|A|\\|"}},
      {SearchField::Name, "[!R]*.EXE", {"LHA.EXE|A|\\DOS\\BIN\\|ABC"}},
      {SearchField::Title, "ABC", {"LHA.EXE|A|\\DOS\\BIN\\|ABC"}},
      {SearchField::Title, "*abc*", {"X.DOC|A|\\UTIL\\|xabcx", "LHA.EXE|A|\\DOS\\BIN\\|ABC"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.field, c.pattern, {{"A", 8}}), c.rows) << c.pattern;
  }
}

TEST_F(NameSearchTest, RowsFollowTheDisksInTheOrderGivenThenTheRecords) {
  for (int threads : {1, 2}) {
    EXPECT_EQ(Find(SearchField::Name, "*README*", {{"B", 2}, {"A", 8}}, threads),
              (std::vector<std::string>{"readme.txt|B|\\|b's", "README|A|\\|", "README.TXT|A|\\|"}));
  }
}

TEST_F(NameSearchTest, RefusesPatternsItCannotUse) {
  // A character the code page lacks is a pattern: wide disks keep such names.
  for (std::string pattern : {"", "[ABC", "[Z-A]*"}) {
    std::unique_ptr<NameSearch> s;
    catalog::Status st = NameSearch::Start(store_, {SearchField::Name, pattern, {{"A", 8}}}, s);
    EXPECT_EQ(st.kind, catalog::StoreError::BadName) << pattern;
    EXPECT_EQ(st.error, SearchPatternProblem(pattern));
    EXPECT_FALSE(st.error.empty());
    EXPECT_EQ(s, nullptr);
  }
}

TEST_F(NameSearchTest, NoRecordsAtAllEndsAtOnceWithTheBarFull) {
  WriteCatalog(dir_.path(), {{"E", {}, {}}, {"F", {}, {}}});
  std::unique_ptr<NameSearch> s;
  ASSERT_TRUE(NameSearch::Start(store_, {SearchField::Name, "*", {{"E", 0}, {"F", 0}}}, s));
  SearchStep step = s->Step(SIZE_MAX, std::chrono::milliseconds(1000));
  EXPECT_TRUE(step.finished);
  EXPECT_TRUE(step.rows.empty());
  EXPECT_EQ(step.progress.Percent(), 100);
  EXPECT_TRUE(s->faults().empty());
}

TEST_F(NameSearchTest, RecordsAfterTheIndexCountAreNeverRead) {
  // The index promises one record of B's two: the second is stale.
  EXPECT_EQ(Find(SearchField::Name, "*", {{"B", 1}}), (std::vector<std::string>{"readme.txt|B|\\|b's"}));
}

TEST_F(NameSearchTest, ADiskThatCannotBeReadWholeIsNamedAndTheOthersAreStillSearched) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    int count_b;  // B's FileCount as the search is told
    std::vector<std::string> rows;
    const char* reason;  // a part of B's fault
  } cases[] = {
      {"no folder", [](const fs::path& d) { fs::remove_all(d / "B"); }, 2, {"README.TXT|A|\\|"}, "dir.dat"},
      {"no file.dat", [](const fs::path& d) { fs::remove(d / "B" / "file.dat"); }, 2, {"README.TXT|A|\\|"}, "file.dat"},
      {"no dir.dat: rows without their directory",
       [](const fs::path& d) { fs::remove(d / "B" / "dir.dat"); }, 2, {"readme.txt|B||b's", "README.TXT|A|\\|"}, "dir.dat"},
      {"file.dat shorter than the index says", [](const fs::path&) {}, 5, {"readme.txt|B|\\|b's", "README.TXT|A|\\|"},
       "2 件しかありません"},
      {"a record with a negative length",
       [](const fs::path& d) {
         WriteBytes(d / "B" / "file.dat",
                    FileRecordBytes("readme.txt", 10, "", 0, "97/05/12", 0, 1) +
                        FileRecordBytes("B.TXT", -1, "", 0, "97/05/12", 0, 1));
       },
       2, {"readme.txt|B|\\|", "README.TXT|A|\\|"}, "2 件目"},
      {"a directory number dir.dat does not hold",
       [](const fs::path& d) {
         WriteBytes(d / "B" / "file.dat", FileRecordBytes("readme.txt", 10, "", 0, "97/05/12", 7, 1));
       },
       1, {"readme.txt|B||", "README.TXT|A|\\|"}, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteCatalog(dir_.path(), {DiskA(), DiskB()});
    c.damage(dir_.path());
    std::vector<DiskFault> faults;
    EXPECT_EQ(Find(SearchField::Name, "*README.TXT", {{"B", c.count_b}, {"A", 8}}, 0, &faults), c.rows);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].disk, "B");
    EXPECT_NE(faults[0].reason.find(c.reason), std::string::npos) << faults[0].reason;
  }
}

TEST_F(NameSearchTest, CancelStopsTheWorkersAndNoRowComesAfterIt) {
  std::vector<FixtureDisk> disks;
  for (int d = 0; d < 8; ++d) {
    FixtureDisk disk{"D" + std::to_string(d), {}, {}};
    for (int i = 0; i < 20000; ++i) disk.files.push_back({"F" + std::to_string(i) + ".TXT", 0, ""});
    disks.push_back(disk);
  }
  WriteCatalog(dir_.path(), disks);
  std::unique_ptr<NameSearch> s;
  ASSERT_TRUE(NameSearch::Start(store_, {SearchField::Name, "*", DisksOf(disks), 2}, s));
  SearchStep first = s->Step(1, std::chrono::milliseconds(1000));
  ASSERT_EQ(first.rows.size(), 1u);
  s->Cancel();
  SearchStep after = s->Step(SIZE_MAX, std::chrono::milliseconds(50));
  EXPECT_TRUE(after.rows.empty());
  EXPECT_FALSE(after.finished);
  EXPECT_FALSE(s->finished());
}

// ---- random catalogs against a plain loop ----

// Characters of names and titles: ASCII of both cases, digits, full-width
// letters, kana and kanji (some with trail bytes "\" or "a"), the two codes
// of Ⅰ, a small roman numeral, single bytes above 0x7F, and a lead byte with
// a trail the code page does not know.
const std::vector<std::string> kPieces = {
    "a", "A", "b", "Z", "z", "0", "7", ".", "-", " ", "[", "]", "!", "#", "\x82\x81", "\x82\x60",
    "\x83\x41", "\x83\x61", "\x95\x5c", "\x8e\xa6", "\x87\x54", "\xfa\x4a", "\xfa\x40", "\x84\x70",
    "\x84\x40", "\x83\xbf", "\x81\x60", "\xa0", "\xb1", "\x80", "\x85\x40",
};
const std::vector<std::string> kPatterns = {
    "*", "*.*", "A*", "*A*", "?", "??*", "[A-C]*", "[!A]*", "*#*", "*.[!T]*", "ａ*", "Ａ*", "*ア", "?ヂ*", "*表*",
    "Ⅰ*", "*ⅰ*", "[ア-ン]*", "*[*]*", "*[[]*", "* ", "*Ａ?*", "[ｱ-ﾝ]*", "*a*z*",
};

std::string RandomText(std::mt19937& rng, int max_pieces) {
  std::string s;
  const int n = static_cast<int>(rng() % static_cast<unsigned>(max_pieces + 1));
  for (int i = 0; i < n; ++i) s += kPieces[rng() % kPieces.size()];
  return s;
}

// A record whose length may also disagree with its field: cut, or longer
// than what the field holds.
std::string RandomRecord(std::mt19937& rng, int dirs) {
  std::string name = RandomText(rng, 8), title = RandomText(rng, 6);
  if (rng() % 10 == 0) name = std::string(140, 'N') + "\x82\xa0";  // its double-byte character cut at the field's end
  int name_len = Chars(name), title_len = rng() % 3 == 0 ? 0 : Chars(title);
  if (rng() % 5 == 0) name_len = static_cast<int>(rng() % 12);
  if (rng() % 5 == 0) title_len = static_cast<int>(rng() % 200);
  return FileRecordBytes(name, name_len, title, title_len, "97/05/12", static_cast<int>(rng() % (dirs + 1)), 1);
}

// The rows a search must give, from whole records read one by one: the
// code page's forms of each text (all a record of file.dat holds already),
// upper-cased.
std::vector<SearchRow> PlainLoop(const catalog::CatalogStore& store, const std::vector<SearchDisk>& disks,
                                 SearchField field, const std::string& pattern) {
  auto like = LikePattern::Compile(text::ToUpper(text::ToCp932Forms(pattern)));
  std::vector<SearchRow> rows;
  for (const auto& d : disks) {
    catalog::FileRecordReader files;
    catalog::DirRecordReader dirs;
    EXPECT_TRUE(files.Open(store, d.name));
    EXPECT_TRUE(dirs.Open(store, d.name));
    for (int n = 1; n <= d.file_count; ++n) {
      catalog::FileRecord r;
      EXPECT_TRUE(files.Read(n, r));
      if (!like->Matches(text::ToUpper(text::ToCp932Forms(field == SearchField::Name ? r.Name : r.Title)))) continue;
      std::string path;
      EXPECT_TRUE(dirs.DirectoryPath(r.DirNo, path));
      rows.push_back({r.Name, d.name, path, r.Title});
    }
  }
  return rows;
}

TEST_F(NameSearchTest, RandomCatalogsGiveThePlainLoopsRowsForAnyThreadCount) {
  std::mt19937 rng(20261220);
  for (int round = 0; round < 12; ++round) {
    TempDir data;
    catalog::CatalogStore store(data.str());
    const std::vector<SearchDisk> disks = WriteRandomDisks(data.path(), rng, 5, 3, 3000, RandomRecord);
    for (int k = 0; k < 6; ++k) {
      const std::string& pattern = kPatterns[rng() % kPatterns.size()];
      const SearchField field = rng() % 2 ? SearchField::Name : SearchField::Title;
      const std::vector<std::string> want = Lines(PlainLoop(store, disks, field, pattern));
      for (int threads : {1, 3, 0}) {
        std::unique_ptr<NameSearch> s;
        ASSERT_TRUE(NameSearch::Start(store, {field, pattern, disks, threads}, s)) << pattern;
        EXPECT_EQ(Lines(RunToEnd(*s)), want) << "round " << round << " pattern " << pattern << " threads " << threads;
        EXPECT_TRUE(s->faults().empty());
      }
    }
  }
}

// Wide disks of more records than one worker reads at a time, so several
// workers share each one: random names, titles and folders, ASCII and not.
std::vector<SearchDisk> WriteWideDisks(const catalog::CatalogStore& store, const fs::path& data) {
  const std::vector<std::string> pieces = {"a", "B", "conf", ".", ".CONF", "read", "ME", "x", "1", " ", "ß", "ǅ",
                                           "表", "ſ", "ı", "～", "Ő", "ｱ"};
  std::mt19937 rng(20261221);
  auto text = [&](int most) {
    std::string t;
    for (int i = static_cast<int>(rng() % static_cast<unsigned>(most + 1)); i > 0; --i) t += pieces[rng() % pieces.size()];
    return t;
  };
  EXPECT_TRUE(store.EnsureCatalogFiles());
  std::vector<SearchDisk> disks;
  for (const auto& [name, files] : {std::pair{"W1", 140000}, std::pair{"W2", 66000}}) {
    catalog::WideDisk w;
    w.dirs.push_back(catalog::MakeDirRecord("d:", 0, 0));
    for (int n = 1; n <= files; ++n) {
      const int dir = static_cast<int>(w.dirs.size()) - 1;
      w.files.push_back(catalog::MakeFileRecord(std::to_string(n) + text(5), "97/05/12", dir, n, rng() % 4 ? "" : text(4)));
      if (n == files || rng() % 500 == 0) {
        w.dirs.back().LastFile = n;
        if (n < files) w.dirs.push_back(catalog::MakeDirRecord("f" + std::to_string(n), n, 0));
      }
    }
    w.TotalBytes = 1LL << 40;
    catalog::DiskFiles out;
    EXPECT_TRUE(catalog::BuildDiskFiles(w, out));
    EXPECT_TRUE(out.wide());
    fs::create_directories(data / name);
    EXPECT_TRUE(catalog::WriteDiskFiles(store, name, out));
    EXPECT_TRUE(store.AppendDiskEntry({name, out.DirCount, out.FileCount, out.TotalBytes, out.FreeBytes, "HDD", "2026/12/21"}));
    disks.push_back({name, files});
  }
  return disks;
}

TEST_F(NameSearchTest, WideDisksReadInPiecesGiveThePlainLoopsRowsForAnyThreadCount) {
  TempDir data;
  catalog::CatalogStore store(data.str());
  const std::vector<SearchDisk> disks = WriteWideDisks(store, data.path());
  for (const std::string pattern : {"*.conf", "*READ*", "*ß*", "*s*", "#*[a-c]", "*表*me*"}) {
    for (const SearchField field : {SearchField::Name, SearchField::Title}) {
      const std::vector<SearchRow> want = PlainLoop(store, disks, field, pattern);
      ASSERT_FALSE(want.empty()) << pattern;
      for (int threads : {1, 3, 0}) {
        std::unique_ptr<NameSearch> s;
        ASSERT_TRUE(NameSearch::Start(store, {field, pattern, disks, threads}, s));
        EXPECT_EQ(Lines(RunToEnd(*s)), Lines(want)) << pattern << " threads " << threads;
        EXPECT_TRUE(s->faults().empty());
      }
    }
  }
}

// A wide disk read in pieces is checked in pieces too: one that fails its
// checks gives the fault a reader opening it alone meets, and not one row;
// the disk after it is still searched whole.
TEST_F(NameSearchTest, AWideDiskReadInPiecesThatFailsItsChecksGivesItsFaultAndNoRow) {
  TempDir data;
  catalog::CatalogStore store(data.str());
  const std::vector<SearchDisk> disks = WriteWideDisks(store, data.path());
  const fs::path wide = data.path() / "W1" / "wide.dat", legacy = data.path() / "W1" / "file.dat";
  const std::string good_wide = catalog::fixture::ReadBytes(wide), good_legacy = catalog::fixture::ReadBytes(legacy);
  const std::vector<std::string> want = Lines(PlainLoop(store, {disks[1]}, SearchField::Name, "*.conf"));
  ASSERT_FALSE(want.empty());
  const std::size_t files_at = 72 + 16 * static_cast<std::size_t>(catalog::le::Get32(good_wide.data() + 16));
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {"the last name's last byte",
       [&] {
         std::string s = good_wide;
         s.back() ^= 1;
         WriteBytes(wide, s);
       },
       "チェックサム"},
      {"a late record, its sums made to match",
       [&] {
         std::string s = good_wide;
         catalog::le::Put32(s.data() + files_at + 40 * 129999 + 8, 0);
         catalog::le::Put32(s.data() + 48, catalog::Crc32(std::string_view(s).substr(72)));
         catalog::le::Put32(s.data() + 68, catalog::Crc32(std::string_view(s).substr(0, 68)));
         WriteBytes(wide, s);
       },
       "130000 件目"},
      {"a record of file.dat beside it",
       [&] {
         std::string s = good_legacy;
         s[catalog::kFileRecordSize * 30000 + 2] ^= 1;
         WriteBytes(legacy, s);
       },
       "file.dat"},
  };
  for (const Case& c : cases) {
    WriteBytes(wide, good_wide);
    WriteBytes(legacy, good_legacy);
    c.damage();
    std::shared_ptr<const catalog::OpenedWide> alone;
    const catalog::Status s = catalog::OpenWideDisk(store, "W1", alone);
    ASSERT_FALSE(s) << c.what;
    EXPECT_NE(s.error.find(c.reason), std::string::npos) << c.what << ": " << s.error;
    for (int threads : {1, 3, 0}) {
      std::unique_ptr<NameSearch> search;
      ASSERT_TRUE(NameSearch::Start(store, {SearchField::Name, "*.conf", disks, threads}, search));
      EXPECT_EQ(Lines(RunToEnd(*search)), want) << c.what << ", threads " << threads;
      ASSERT_EQ(search->faults().size(), 1u) << c.what;
      EXPECT_EQ(search->faults()[0].disk, "W1");
      EXPECT_EQ(search->faults()[0].reason, s.error) << c.what << ", threads " << threads;
    }
  }
}

}  // namespace
}  // namespace vu::search
