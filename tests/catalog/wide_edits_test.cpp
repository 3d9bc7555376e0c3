// The edits of a wide disk: "追加", "削除" and titles change wide.dat and
// the legacy view together, and what every reader and the check see after
// them is the whole disk changed.
#include "browse/file_titles.h"
#include "catalog/catalog_check.h"
#include "catalog/file_records.h"
#include "catalog/journal.h"
#include "catalog/record_files.h"
#include "catalog/wide_disk.h"
#include "catalog/wide_edit.h"
#include "tests/catalog/wide_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vu::catalog {
namespace {

namespace fx = fixture::wide;

class WideEdits : public ::testing::Test {
 protected:
  void SetUp() override { fx::WriteWideDisk(tmp_.path(), /*with_sample=*/true); }

  // The status says whether the check could run, the findings what it found; both have to be
  // right.
  void ExpectClean() {
    std::vector<std::string> findings;
    ASSERT_TRUE(CheckCatalog(store_, {}, findings));
    EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
  }
  // Goes through ReadDiskTotals because the index entry of WIDE holds sizes capped at 0x7FFFFFFF,
  // too small for its real free space.
  DiskTotals Totals(std::string_view disk) {
    DiskEntry e;
    EXPECT_TRUE(store_.FindDiskEntry(disk, e));
    DiskTotals t;
    EXPECT_TRUE(ReadDiskTotals(store_, e, t));
    return t;
  }
  // `n` counts from 1 over the whole disk, so record 40,000 can be asked for although the legacy
  // view ends at 32,766.
  FileRecord Record(std::string_view disk, int n) {
    FileRecord r;
    EXPECT_TRUE(store_.ReadFileRecord(disk, n, r));
    return r;
  }

  // Declared before store_, which is initialised from its path.
  fixture::TempDir tmp_;
  CatalogStore store_{tmp_.str()};
};

TEST_F(WideEdits, AddingPastTheRecordFilesLimitKeepsTheWholeName) {
  FileRecordEdit e;
  ASSERT_TRUE(AddFileRecord(store_, "WIDE", 0, "…Főtanúsítvány.crt", e));
  EXPECT_EQ(e.FileCount, fx::kFiles + 1);
  // A new file goes to the front of its folder, so it becomes record 1 and ß.txt moves to 2. The
  // root's range grows from 1..10 to 1..11.
  EXPECT_EQ(e.ShownFirst, 1);
  EXPECT_EQ(e.ShownLast, 11);
  // One end for each folder, the root included: 2,101 entries, the last of them 40,001.
  EXPECT_EQ(e.DirEnd.size(), static_cast<std::size_t>(fx::kDirs + 1));
  EXPECT_EQ(e.DirEnd.back(), fx::kFiles + 1);
  EXPECT_EQ(Record("WIDE", 1).Name, "…Főtanúsítvány.crt");
  EXPECT_EQ(Record("WIDE", 2).Name, "ß.txt");
  EXPECT_EQ(Totals("WIDE").FileCount, fx::kFiles + 1);
  // The legacy view moved with it: its folders now hold 32,767 files.
  DiskEntry entry;
  // Folder 1724 used to end at 10 + 19 * 1724 = 32,766 and now ends at 32,767, the most the record
  // files can hold, so no folder drops out of the view.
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
  // The root had files 1..10 and now ends at 9.
  EXPECT_EQ(e.ShownLast, 9);
  const DiskTotals t = Totals("WIDE");
  // 7 GiB free and the file's 3 GiB make 10 GiB. A sum that went through the capped 32-bit fields
  // would come out smaller.
  EXPECT_EQ(t.FreeBytes, fx::kFree + fx::kBigSize);
  EXPECT_EQ(t.FileCount, fx::kFiles - 1);
  // The long name was record 4 and closes the gap left by record 3.
  EXPECT_EQ(Record("WIDE", 3).Name, fx::kLongName);
  ExpectClean();
  EXPECT_EQ(DeleteFileRecord(store_, "WIDE", 0, "BIG.ISO", e).kind, StoreError::NotFound);
}

TEST_F(WideEdits, ATitleIsKeptWhole) {
  browse::TitleEdit t;
  // 18 bytes of UTF-8 and 200 more make 218, over the 160 bytes a title has in the record files,
  // and ő has no code page 932 form either.
  const std::string title = "Főtanúsítvány " + std::string(200, 't');
  // f2100_109.txt is the disk's last file, number 40,000, far behind the legacy view; the title
  // can be stored in wide.dat alone.
  ASSERT_TRUE(browse::SetTitle(store_, "WIDE", 2100, "f2100_109.txt", title, t));
  EXPECT_EQ(t.Title, title);
  EXPECT_EQ(Record("WIDE", fx::kFiles).Title, title);
  ExpectClean();
}

TEST_F(WideEdits, ATitleTheRecordFilesCannotHoldMakesTheDiskWideForGood) {
  const std::string disk = fixture::kDiskNameUtf8;
  const auto wide = tmp_.path() / disk / "wide.dat";
  // The sample disk starts as a plain one, so the wide.dat found below was made by the edit.
  ASSERT_FALSE(std::filesystem::exists(wide));
  browse::TitleEdit t;
  ASSERT_TRUE(browse::SetTitle(store_, disk, 0, "README.TXT", "Főtanúsítvány", t));
  EXPECT_TRUE(std::filesystem::exists(wide));
  EXPECT_EQ(t.Title, "Főtanúsítvány");
  EXPECT_EQ(Record(disk, 1).Title, "Főtanúsítvány");
  FileRecordReader stored;
  // AsStored reads file.dat itself, where each character outside code page 932 has become one "?",
  // however many UTF-8 bytes it had.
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
  // Byte 100 lies behind the 72-byte header, among the folder records, so the sum over the body no
  // longer matches.
  bytes[100] ^= 1;
  fixture::WriteBytes(wide, bytes);
  // Taken after the damage, so it shows that the refused edits wrote nothing.
  const auto before = fixture::Snapshot(tmp_.path());
  FileRecordEdit e;
  EXPECT_EQ(AddFileRecord(store_, "WIDE", 0, "x", e).kind, StoreError::Damaged);
  browse::TitleEdit t;
  EXPECT_EQ(browse::SetTitle(store_, "WIDE", 0, "ß.txt", "x", t).kind, StoreError::Damaged);
  // With wide.dat gone, the mark in dir.dat still says the disk is wide. "?.txt" is a name the
  // legacy view does hold, so an edit that fell back on the record files would find it and
  // succeed.
  std::filesystem::remove(wide);
  EXPECT_EQ(DeleteFileRecord(store_, "WIDE", 0, "?.txt", e).kind, StoreError::Damaged);
  auto after = fixture::Snapshot(tmp_.path());
  // The test itself removed wide.dat, so its bytes are put back into the map before comparing.
  after["WIDE/wide.dat"] = bytes;
  EXPECT_EQ(after, before);
}

// The disk as each writer may have left it: as the encoder writes it, with
// free room after its texts; as version 1 wrote it, without; and with bytes
// no record points at before its texts.
enum class Start { Room, VersionOne, Gapped };

void WriteStart(const std::filesystem::path& data_dir, Start start) {
  fx::WriteWideDisk(data_dir);
  // WriteWideDisk has already written a version 2 file with free room.
  if (start == Start::Room) return;
  const fx::Bytes& b = fx::DiskBytes();
  // Only wide.dat is replaced; file.dat and dir.dat stay as they are, and the new header carries
  // their sums. A gap of 3 moves every text offset up by 3.
  fixture::WriteBytes(data_dir / "WIDE" / "wide.dat",
                      start == Start::Gapped ? fx::WideBytes(b.files, b.dirs, /*gap=*/3)
                                             : fx::WideBytes(b.files, b.dirs, 0, /*version=*/1));
}

// An edit names its file by folder and name, as callers of the store do. `title` is used by
// Kind::Title alone.
struct Edit {
  WideRecordEdit::Kind kind;
  int dir_no;
  std::string name, title;
};

// The edit made on the whole disk in memory: what every reader must see
// afterwards, however the files were written.
void ApplyToWhole(WideDisk& w, const Edit& e) {
  using Kind = WideRecordEdit::Kind;
  // A folder's files begin right after the LastFile of the folder before it: folder 1 has 11..29,
  // since the root ends at 10. For an empty folder `first` is `last` + 1.
  const int first = e.dir_no == 0 ? 1 : w.dirs[static_cast<std::size_t>(e.dir_no) - 1].LastFile + 1;
  const int last = w.dirs[static_cast<std::size_t>(e.dir_no)].LastFile;
  int j = first;
  while (j <= last && w.files[static_cast<std::size_t>(j) - 1].Name != e.name) ++j;
  // Title and Remove need a name that exists. For Insert the search runs to `last` + 1 and `at` is
  // not used.
  const auto at = w.files.begin() + (j - 1);
  if (e.kind == Kind::Title) {
    *at = MakeFileRecord(at->Name, at->Date, at->DirNo, at->Size, e.title);
    return;
  }
  if (e.kind == Kind::Remove) {
    // The size is read before the erase, which makes `at` invalid.
    w.FreeBytes += at->Size;
    w.files.erase(at);
  } else {
    // Insertion is at the folder's front, with a date of eight spaces and size 0, so the free
    // bytes stay the same.
    w.files.insert(w.files.begin() + (first - 1), MakeFileRecord(e.name, "        ", e.dir_no, 0));
  }
  // The edited folder and those after it end one file earlier or later; the folders before it keep
  // their ranges. An edit in the root therefore moves all 2,101 ends.
  for (std::size_t n = static_cast<std::size_t>(e.dir_no); n < w.dirs.size(); ++n) {
    w.dirs[n].LastFile += e.kind == Kind::Remove ? -1 : +1;
  }
}

// Makes the same edits through the store and on a copy in memory, then builds the record files
// from the copy. The files on disk must match them, whichever path the edit took.
TEST(WideQuickEdit, EveryReaderSeesTheEditedWholeDisk) {
  using Kind = WideRecordEdit::Kind;
  struct Case {
    const char* what;
    std::vector<Edit> edits;
  };
  // The cases sit on both sides of the view's end: f1724_19.txt is file 32,766, the last one
  // inside, and f1725_1.txt is 32,767, the first one outside.
  const Case cases[] = {
      {"a title in the legacy view, shorter", {{Kind::Title, 1, "f1_1.txt", "x"}}},
      {"a title taken away", {{Kind::Title, 1, "f1_1.txt", ""}}},
      {"a title the legacy view cuts", {{Kind::Title, 3, "f3_2.txt", "Főtanúsítvány " + std::string(200, 't')}}},
      {"a long title past the legacy view", {{Kind::Title, 2100, "f2100_109.txt", std::string(300, 't')}}},
      {"two titles of one record", {{Kind::Title, 2, "f2_1.txt", "first"}, {Kind::Title, 2, "f2_1.txt", "second"}}},
      {"the legacy view's last record removed", {{Kind::Remove, 1724, "f1724_19.txt", ""}}},
      {"the first record past the view removed", {{Kind::Remove, 1725, "f1725_1.txt", ""}}},
      {"the 3 GiB file removed", {{Kind::Remove, 0, "BIG.ISO", ""}}},
      {"the disk's last record removed", {{Kind::Remove, 2100, "f2100_109.txt", ""}}},
      {"a name put in the root", {{Kind::Insert, 0, "…Főtanúsítvány.crt", ""}}},
      {"a name put in the last folder", {{Kind::Insert, 2100, "new.txt", ""}}},
      // The second name pushes the view's last folder out of it.
      {"two names put in the root", {{Kind::Insert, 0, "a.txt", ""}, {Kind::Insert, 0, "b.txt", ""}}},
      {"a titled record removed", {{Kind::Title, 0, "r4.txt", "t"}, {Kind::Remove, 0, "r4.txt", ""}}},
  };
  for (Start start : {Start::Room, Start::VersionOne, Start::Gapped}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", start " + std::to_string(static_cast<int>(start)));
      fixture::TempDir tmp;
      WriteStart(tmp.path(), start);
      const CatalogStore store(tmp.str());
      WideView v;
      const std::string before = fixture::ReadBytes(tmp.path() / "WIDE" / "wide.dat");
      ASSERT_TRUE(v.Open(before));
      // Taken before the first edit; from here on the expected disk changes only through
      // ApplyToWhole.
      WideDisk want = v.Whole();
      for (const Edit& e : c.edits) {
        FileRecordEdit fe;
        browse::TitleEdit te;
        switch (e.kind) {
          case Kind::Title: ASSERT_TRUE(browse::SetTitle(store, "WIDE", e.dir_no, e.name, e.title, te)); break;
          case Kind::Remove: ASSERT_TRUE(DeleteFileRecord(store, "WIDE", e.dir_no, e.name, fe)); break;
          case Kind::Insert: ASSERT_TRUE(AddFileRecord(store, "WIDE", e.dir_no, e.name, fe)); break;
        }
        ApplyToWhole(want, e);
      }
      DiskFiles files;
      ASSERT_TRUE(BuildDiskFiles(want, files, /*keep_wide=*/true));
      const auto folder = tmp.path() / "WIDE";
      // EXPECT_TRUE on a comparison, as EXPECT_EQ would print the whole of file.dat on a mismatch.
      EXPECT_TRUE(fixture::ReadBytes(folder / "file.dat") == files.file_dat);
      EXPECT_EQ(fixture::ReadBytes(folder / "dir.dat"), files.dir_dat);
      const std::string after = fixture::ReadBytes(folder / "wide.dat");
      WideView got;
      ASSERT_TRUE(got.Open(after));
      // Holds for a version 1 start as well: its first edit has to rewrite the file in the newer
      // version.
      EXPECT_EQ(got.version(), 2);
      // wide.dat is compared by content and not by bytes, since an edit in place may leave its
      // texts laid out otherwise than the encoder would.
      EXPECT_TRUE(got.Whole() == want);
      DiskEntry entry;
      ASSERT_TRUE(store.FindDiskEntry("WIDE", entry));
      EXPECT_EQ(entry.DirCount, files.DirCount);
      EXPECT_EQ(entry.FileCount, files.FileCount);
      EXPECT_EQ(entry.FreeBytes, files.FreeBytes);
      // A title where there is room is written in place.
      const bool titles = std::all_of(c.edits.begin(), c.edits.end(), [](const Edit& e) { return e.kind == Kind::Title; });
      // The free room is at least 4,096 bytes and the longest title here has 300, so the size must
      // not change. Version 1 has no such room and is left out.
      if (start != Start::VersionOne && titles) {
        EXPECT_EQ(after.size(), before.size());
      }
      std::vector<std::string> findings;
      ASSERT_TRUE(CheckCatalog(store, {}, findings));
      EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
    }
  }
}

// Calls CommitWideEdit directly. An edit it cannot make in place is not an error: it returns
// success with `done` false and leaves the files alone for the caller to rewrite.
TEST(WideQuickEdit, LeavesAFileItCannotEditInPlaceToTheWholeDisk) {
  struct Case {
    const char* what;
    Start start;
    WideRecordEdit edit;
    bool done;
  } cases[] = {
      {"a title where there is room", Start::Room, {WideRecordEdit::Kind::Title, 11, 1, "x"}, true},
      {"a title in version 1", Start::VersionOne, {WideRecordEdit::Kind::Title, 11, 1, "x"}, false},
      {"a name in version 1", Start::VersionOne, {WideRecordEdit::Kind::Insert, 11, 1, "x"}, false},
      {"a title over what one patch holds", Start::Room,
       {WideRecordEdit::Kind::Title, 11, 1, std::string(kMaxPatchBytes + 1, 't')}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir tmp;
    WriteStart(tmp.path(), c.start);
    const auto before = fixture::Snapshot(tmp.path());
    const CatalogStore store(tmp.str());
    DiskForEdit d;
    ASSERT_TRUE(OpenDiskForEdit(store, "WIDE", d));
    // Starts as the opposite of the expected value, so a call that forgets to set it fails.
    bool done = !c.done;
    ASSERT_TRUE(CommitWideEdit(store, d, c.edit, done));
    EXPECT_EQ(done, c.done);
    // The files are unchanged exactly when the edit was not done.
    EXPECT_EQ(fixture::Snapshot(tmp.path()) == before, !c.done);
  }
}

}  // namespace
}  // namespace vu::catalog
