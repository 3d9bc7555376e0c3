// Titles stored as the layout holds them: only Title and TitleLen of the one
// record change, and the whole catalog is checked after every edit. A title
// the layout cannot keep whole (over 160 bytes, a character code page 932
// lacks) is kept whole in wide.dat, and file.dat holds it cut, with "?".
#include "browse/file_titles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/catalog_check.h"
#include "tests/catalog/catalog_fixture.h"

namespace vu::browse {
namespace {

namespace sfs = std::filesystem;
using namespace catalog::fixture;
using catalog::StoreError;

// The four records of the sample disk in file order. The number after a name or title counts
// characters, not bytes: 表示.LZH is 8 bytes in code page 932 but has length 6. The number after the
// date is the directory's index, 0 being the root.
const std::string kReadme = FileRecordBytes("README.TXT", 10, "", 0, "97/05/12", 0, 1234);
const std::string kHyouji = FileRecordBytes("\x95\x5c\x8e\xa6.LZH", 6, "", 0, "97/05/13", 0, 56789);
const std::string kSoft = FileRecordBytes("\x83\x5c\x83\x74\x83\x67\x88\xea\x97\x97.TXT", 9,
                                          "\x83\x5c\x83\x74\x83\x67\x82\xcc\x88\xea\x97\x97", 6, "98/01/02", 2, 42);
const std::string kLha = FileRecordBytes("LHA.EXE", 7, "", 0, "96/12/31", 3, 40000);

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One edit and the complete record it must leave behind. Records count from 1, as in the catalog.
struct Case {
  const char* what;
  int dir;
  std::string name;
  std::string title;      // as typed (UTF-8)
  int record;             // the record that changes
  std::string expected;   // its bytes afterwards
  std::string shown;      // the title returned
  bool widens = false;    // the disk gets wide.dat, and its root the mark
};

// The cutting case with 表 works out as follows: "A" and 80 double-byte characters need 161 bytes.
// After "A" and 79 of them 159 bytes are used, and the one byte left cannot hold half a character,
// so the field ends there. The length still counts all 81 characters, just as 200 letters are
// stored as 160 with length 200.
const Case kCases[] = {
    {"a title", 0, "README.TXT", "ソフト", 1,
     FileRecordBytes("README.TXT", 10, "\x83\x5c\x83\x74\x83\x67", 3, "97/05/12", 0, 1234), "ソフト"},
    {"an empty title clears", 2, "ソフト一覧.TXT", "", 3,
     FileRecordBytes("\x83\x5c\x83\x74\x83\x67\x88\xea\x97\x97.TXT", 9, "", 0, "98/01/02", 2, 42), ""},
    {"the last directory", 3, "LHA.EXE", "x", 4, FileRecordBytes("LHA.EXE", 7, "x", 1, "96/12/31", 3, 40000), "x"},
    {"cut at 160 bytes; the length counts the whole text", 0, "README.TXT", std::string(200, 'a'), 1,
     FileRecordBytes("README.TXT", 10, std::string(160, 'a'), 200, "97/05/12", 0, 1234), std::string(200, 'a'),
     true},
    {"cut before a double-byte character that does not fit", 0, "表示.LZH", "A" + Repeat("表", 80), 2,
     FileRecordBytes("\x95\x5c\x8e\xa6.LZH", 6, "A" + Repeat("\x95\x5c", 79), 81, "97/05/13", 0, 56789),
     "A" + Repeat("表", 80), true},
    {"a character code page 932 lacks", 0, "README.TXT", "café", 1,
     FileRecordBytes("README.TXT", 10, "caf?", 4, "97/05/12", 0, 1234), "café", true},
};

class Titles : public ::testing::Test {
 protected:
  void SetUp() override { WriteSampleDisk(tmp_.path()); }
  sfs::path FileDat() const { return tmp_.path() / kDiskNameUtf8 / "file.dat"; }
  void ExpectCatalogWhole() {
    std::vector<std::string> findings;
    // The status says only that the check could run; what it found wrong is in findings, so both
    // are tested.
    ASSERT_TRUE(catalog::CheckCatalog(store_, {}, findings));
    EXPECT_TRUE(findings.empty()) << findings.front();
  }
  TempDir tmp_;
  catalog::CatalogStore store_{tmp_.str()};
};

TEST_F(Titles, OnlyTheRecordsTitleChangesAsTheLayoutStoresIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteSampleDisk(tmp_.path());
    // A case that widens leaves wide.dat behind, and the next case must start without it. Removing
    // a file that is not there does no harm.
    sfs::remove(tmp_.path() / kDiskNameUtf8 / "wide.dat");
    // The snapshot is turned into the expected state by replacing only the files an edit may
    // touch; whatever else differs afterwards fails the comparison.
    auto before = Snapshot(tmp_.path());
    TitleEdit edit;
    catalog::Status s = SetTitle(store_, kDiskNameUtf8, c.dir, c.name, c.title, edit);
    ASSERT_TRUE(s) << s.error;
    EXPECT_EQ(edit.Title, c.shown);
    EXPECT_EQ(edit.Record, c.record);
    std::string records[] = {kReadme, kHyouji, kSoft, kLha};
    records[c.record - 1] = c.expected;
    before[std::string(kDiskNameUtf8) + "/file.dat"] = records[0] + records[1] + records[2] + records[3];
    if (c.widens) {
      std::string dirs = SampleDirBytes();
      // The mark goes into the root's record, the first in dir.dat; the other directory records
      // must keep their bytes.
      Put(dirs, 134, "+VuWide wide.dat");
      before[std::string(kDiskNameUtf8) + "/dir.dat"] = dirs;
      const auto now = Snapshot(tmp_.path());
      ASSERT_TRUE(now.count(std::string(kDiskNameUtf8) + "/wide.dat"));
      // The bytes of wide.dat are taken over as found, so the comparison below proves only that
      // the file exists. Its content is checked by reading the record back, which must give the
      // title uncut.
      before[std::string(kDiskNameUtf8) + "/wide.dat"] = now.at(std::string(kDiskNameUtf8) + "/wide.dat");
      catalog::FileRecord whole;
      ASSERT_TRUE(store_.ReadFileRecord(kDiskNameUtf8, c.record, whole));
      EXPECT_EQ(whole.Title, c.title);
    }
    // Comparing the whole map also catches a file added or lost, such as a wide.dat made for a
    // title that fits.
    EXPECT_EQ(Snapshot(tmp_.path()), before);  // dir.dat and the index as they were
    ExpectCatalogWhole();
  }
}

TEST_F(Titles, BytesOutsideTheTitleKeepWhatTheyHeld) {
  // A name field with bytes after the name and Reserved not zero, as a
  // foreign writer may leave them.
  std::string odd = kReadme;
  // Offset 140 lies in the name field behind the ten bytes of README.TXT, and 328 is the last two
  // bytes of the 330-byte record. An edit that rebuilt the record from its parsed fields could
  // lose both.
  Put(odd, 140, "zz");
  PutInt(odd, 328, 2, 0x0102);
  WriteBytes(FileDat(), odd + kHyouji + kSoft + kLha);
  TitleEdit edit;
  ASSERT_TRUE(SetTitle(store_, kDiskNameUtf8, 0, "README.TXT", "T", edit));
  std::string expected = odd;
  // The title fills bytes 152 to 311 and its length the two bytes at 312; nothing else in the
  // record may differ.
  Put(expected, 152, Padded("T", 160));
  PutInt(expected, 312, 2, 1);
  EXPECT_EQ(ReadBytes(FileDat()).substr(0, 330), expected);
}

TEST_F(Titles, OnlyTheFirstRecordOfTheNameInTheDirectoryChanges) {
  // Same name and directory as kReadme, but another date and size, so the two can be told apart.
  // It takes the place of record 2, which keeps the count at four.
  const std::string twin = FileRecordBytes("README.TXT", 10, "", 0, "97/05/14", 0, 7);
  WriteBytes(FileDat(), kReadme + twin + kSoft + kLha);
  TitleEdit edit;
  ASSERT_TRUE(SetTitle(store_, kDiskNameUtf8, 0, "README.TXT", "T", edit));
  EXPECT_EQ(ReadBytes(FileDat()),
            FileRecordBytes("README.TXT", 10, "T", 1, "97/05/12", 0, 1234) + twin + kSoft + kLha);
}

TEST_F(Titles, RefusalsChangeNothing) {
  // Taken once for the whole test: since each refusal must leave the disk alone, the same snapshot
  // serves every case.
  const auto before = Snapshot(tmp_.path());
  struct Bad {
    int dir;
    const char* name;
    const char* title;
    StoreError kind;
  };
  // A tab in the title is refused as BadName, unlike a character code page 932 lacks, which is
  // accepted and kept in wide.dat.
  const Bad bad[] = {
      {0, "LHA.EXE", "T", StoreError::NotFound},     // in another directory
      {1, "README.TXT", "T", StoreError::NotFound},  // a directory without files
      {0, "readme.txt", "T", StoreError::NotFound},  // names compare exactly
      {9, "README.TXT", "T", StoreError::NotFound},
      {0, "README.TXT", "A\tB", StoreError::BadName},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    TitleEdit edit;
    catalog::Status s = SetTitle(store_, kDiskNameUtf8, b.dir, b.name, b.title, edit);
    EXPECT_EQ(s.kind, b.kind) << s.error;
    EXPECT_FALSE(s.error.empty());
    EXPECT_EQ(Snapshot(tmp_.path()), before);
  }
  TitleEdit edit;
  EXPECT_EQ(SetTitle(store_, "NONE", 0, "README.TXT", "T", edit).kind, StoreError::NotFound);
}

}  // namespace
}  // namespace vu::browse
