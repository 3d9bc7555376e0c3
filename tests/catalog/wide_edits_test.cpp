// The edits of a wide disk: "追加", "削除" and titles change wide.dat and
// the legacy view together, and what every reader and the check see after
// them is the whole disk changed.
#include "browse/file_titles.h"
#include "catalog/catalog_check.h"
#include "catalog/file_records.h"
#include "catalog/record_files.h"
#include "catalog/wide_disk.h"
#include "catalog/wide_edit.h"
#include "tests/catalog/wide_fixture.h"

#include <gtest/gtest.h>

namespace vu::catalog {
namespace {

namespace fx = fixture::wide;

class WideEdits : public ::testing::Test {
 protected:
  void SetUp() override { fx::WriteWideDisk(tmp_.path(), /*with_sample=*/true); }

  void ExpectClean() {
    std::vector<std::string> findings;
    ASSERT_TRUE(CheckCatalog(store_, {}, findings));
    EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
  }
  DiskTotals Totals(std::string_view disk) {
    DiskEntry e;
    EXPECT_TRUE(store_.FindDiskEntry(disk, e));
    DiskTotals t;
    EXPECT_TRUE(ReadDiskTotals(store_, e, t));
    return t;
  }
  FileRecord Record(std::string_view disk, int n) {
    FileRecord r;
    EXPECT_TRUE(store_.ReadFileRecord(disk, n, r));
    return r;
  }

  fixture::TempDir tmp_;
  CatalogStore store_{tmp_.str()};
};

TEST_F(WideEdits, AddingPastTheRecordFilesLimitKeepsTheWholeName) {
  FileRecordEdit e;
  ASSERT_TRUE(AddFileRecord(store_, "WIDE", 0, "…Főtanúsítvány.crt", e));
  EXPECT_EQ(e.FileCount, fx::kFiles + 1);
  EXPECT_EQ(e.ShownFirst, 1);
  EXPECT_EQ(e.ShownLast, 11);
  EXPECT_EQ(e.DirEnd.size(), static_cast<std::size_t>(fx::kDirs + 1));
  EXPECT_EQ(e.DirEnd.back(), fx::kFiles + 1);
  EXPECT_EQ(Record("WIDE", 1).Name, "…Főtanúsítvány.crt");
  EXPECT_EQ(Record("WIDE", 2).Name, "ß.txt");
  EXPECT_EQ(Totals("WIDE").FileCount, fx::kFiles + 1);
  // The legacy view moved with it: its folders now hold 32,767 files.
  DiskEntry entry;
  ASSERT_TRUE(store_.FindDiskEntry("WIDE", entry));
  EXPECT_EQ(entry.DirCount, fx::kLegacyDirs);
  EXPECT_EQ(entry.FileCount, fx::kLegacyFiles + 1);
  ExpectClean();
  EXPECT_EQ(AddFileRecord(store_, "WIDE", 0, "…Főtanúsítvány.crt", e).kind, StoreError::Exists);
}

TEST_F(WideEdits, RemovingAFileFreesItsWholeSize) {
  FileRecordEdit e;
  ASSERT_TRUE(DeleteFileRecord(store_, "WIDE", 0, "BIG.ISO", e));
  EXPECT_EQ(e.FileCount, fx::kFiles - 1);
  EXPECT_EQ(e.ShownLast, 9);
  const DiskTotals t = Totals("WIDE");
  EXPECT_EQ(t.FreeBytes, fx::kFree + fx::kBigSize);
  EXPECT_EQ(t.FileCount, fx::kFiles - 1);
  EXPECT_EQ(Record("WIDE", 3).Name, fx::kLongName);
  ExpectClean();
  EXPECT_EQ(DeleteFileRecord(store_, "WIDE", 0, "BIG.ISO", e).kind, StoreError::NotFound);
}

TEST_F(WideEdits, ATitleIsKeptWhole) {
  browse::TitleEdit t;
  const std::string title = "Főtanúsítvány " + std::string(200, 't');
  ASSERT_TRUE(browse::SetTitle(store_, "WIDE", 2100, "f2100_109.txt", title, t));
  EXPECT_EQ(t.Title, title);
  EXPECT_EQ(Record("WIDE", fx::kFiles).Title, title);
  ExpectClean();
}

TEST_F(WideEdits, ATitleTheRecordFilesCannotHoldMakesTheDiskWideForGood) {
  const std::string disk = fixture::kDiskNameUtf8;
  const auto wide = tmp_.path() / disk / "wide.dat";
  ASSERT_FALSE(std::filesystem::exists(wide));
  browse::TitleEdit t;
  ASSERT_TRUE(browse::SetTitle(store_, disk, 0, "README.TXT", "Főtanúsítvány", t));
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_EQ(t.Title, "Főtanúsítvány");
  EXPECT_EQ(Record(disk, 1).Title, "Főtanúsítvány");
  FileRecordReader stored;
  ASSERT_TRUE(stored.Open(store_, disk, Records::AsStored));
  FileRecord legacy;
  ASSERT_TRUE(stored.Read(1, legacy));
  EXPECT_EQ(legacy.Title, "F?tan?s?tv?ny");
  EXPECT_EQ(Record(disk, 3).Title, "ソフトの一覧");  // the other records as they were
  ExpectClean();

  // Back to a title the record files hold: the disk stays wide.
  ASSERT_TRUE(browse::SetTitle(store_, disk, 0, "README.TXT", "", t));
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_EQ(Record(disk, 1).Title, "");
  ExpectClean();
}

TEST_F(WideEdits, ADiskWhoseWideFileIsDamagedIsNotEdited) {
  const auto wide = tmp_.path() / "WIDE" / "wide.dat";
  std::string bytes = fixture::ReadBytes(wide);
  bytes[100] ^= 1;
  fixture::WriteBytes(wide, bytes);
  const auto before = fixture::Snapshot(tmp_.path());
  FileRecordEdit e;
  EXPECT_EQ(AddFileRecord(store_, "WIDE", 0, "x", e).kind, StoreError::Damaged);
  browse::TitleEdit t;
  EXPECT_EQ(browse::SetTitle(store_, "WIDE", 0, "ß.txt", "x", t).kind, StoreError::Damaged);
  std::filesystem::remove(wide);
  EXPECT_EQ(DeleteFileRecord(store_, "WIDE", 0, "?.txt", e).kind, StoreError::Damaged);
  auto after = fixture::Snapshot(tmp_.path());
  after["WIDE/wide.dat"] = bytes;
  EXPECT_EQ(after, before);
}

// The same disk with a gap before its texts: sound, but not packed as the
// encoder packs it, so an edit of it writes the whole disk again.
void WriteGappedWideDisk(const std::filesystem::path& data_dir) {
  fx::WriteWideDisk(data_dir);
  const fx::Bytes& b = fx::DiskBytes();
  fixture::WriteBytes(data_dir / "WIDE" / "wide.dat", fx::WideBytes(b.files, b.dirs, /*gap=*/3));
}

TEST(WideQuickEdit, WritesWhatWritingTheWholeDiskWrites) {
  using Kind = WideRecordEdit::Kind;
  struct Case {
    const char* what;
    Kind kind;
    int dir_no;
    std::string name, title;
  };
  const Case cases[] = {
      {"a title in the legacy view, shorter", Kind::Title, 1, "f1_1.txt", "x"},
      {"a title taken away", Kind::Title, 1, "f1_1.txt", ""},
      {"a long title past the legacy view", Kind::Title, 2100, "f2100_109.txt", std::string(300, 't')},
      {"the legacy view's last record removed", Kind::Remove, 1724, "f1724_19.txt", ""},
      {"the first record past the view removed", Kind::Remove, 1725, "f1725_1.txt", ""},
      {"the 3 GiB file removed", Kind::Remove, 0, "BIG.ISO", ""},
      {"the disk's last record removed", Kind::Remove, 2100, "f2100_109.txt", ""},
      {"a name put in the root", Kind::Insert, 0, "…Főtanúsítvány.crt", ""},
      {"a name put in the last folder", Kind::Insert, 2100, "new.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir quick, whole;
    fx::WriteWideDisk(quick.path());
    WriteGappedWideDisk(whole.path());
    for (const auto* dir : {&quick, &whole}) {
      const CatalogStore store(dir->str());
      FileRecordEdit e;
      browse::TitleEdit t;
      switch (c.kind) {
        case Kind::Title: ASSERT_TRUE(browse::SetTitle(store, "WIDE", c.dir_no, c.name, c.title, t)); break;
        case Kind::Remove: ASSERT_TRUE(DeleteFileRecord(store, "WIDE", c.dir_no, c.name, e)); break;
        case Kind::Insert: ASSERT_TRUE(AddFileRecord(store, "WIDE", c.dir_no, c.name, e)); break;
      }
    }
    EXPECT_EQ(fixture::Snapshot(quick.path()), fixture::Snapshot(whole.path()));
    std::vector<std::string> findings;
    ASSERT_TRUE(CheckCatalog(CatalogStore(quick.str()), {}, findings));
    EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
  }
}

TEST(WideQuickEdit, LeavesAFileItCannotEditInPlaceToTheWholeDisk) {
  for (bool gapped : {false, true}) {
    fixture::TempDir tmp;
    if (gapped) {
      WriteGappedWideDisk(tmp.path());
    } else {
      fx::WriteWideDisk(tmp.path());
    }
    const auto before = fixture::Snapshot(tmp.path());
    const CatalogStore store(tmp.str());
    DiskForEdit d;
    ASSERT_TRUE(OpenDiskForEdit(store, "WIDE", d));
    bool done = false;
    ASSERT_TRUE(CommitWideEdit(store, d, {WideRecordEdit::Kind::Title, 11, 1, "x"}, done));
    EXPECT_EQ(done, !gapped);
    EXPECT_EQ(fixture::Snapshot(tmp.path()) == before, gapped);
  }
}

}  // namespace
}  // namespace vu::catalog
