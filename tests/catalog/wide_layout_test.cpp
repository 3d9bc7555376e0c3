// wide.dat and the legacy view, against bytes built from the layout tables.
#include "catalog/catalog_check.h"
#include "catalog/crc32_parts.h"
#include "catalog/journal.h"
#include "catalog/disk_layout.h"
#include "catalog/records.h"
#include "catalog/wide_file.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/wide_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace vu::catalog {
namespace {

namespace fx = fixture::wide;

// A copier that reads `bytes` as a file's descriptor would.
CopyBytes CopyFrom(const std::string& bytes) {
  // Holds a reference, so `bytes` must outlive the copier. A start past the end makes
  // std::string::copy throw, while a range that runs over the end gives fewer bytes.
  return [&bytes](std::uint64_t at, std::size_t n, char* out) { bytes.copy(out, n, at); };
}

// The file with record n's title set to "free room", written where an edit
// writes it: after the last text, its sums made to match.
std::string TitleInFreeRoom(std::string s, int n) {
  WideView v;
  EXPECT_TRUE(v.Open(s));
  // Header, then 2,101 folder records of 16 bytes, then file records of 40. For n = 7 that is 72 +
  // 33,616 + 240 = 33,928.
  const std::size_t record = 72 + (fx::kDirs + 1) * 16 + static_cast<std::size_t>(n - 1) * 40;
  const std::size_t text_at = 72 + (fx::kDirs + 1) * 16 + fx::kFiles * 40;
  // Nine bytes replace nine, so the file and its text area keep their length and just the free
  // room gets smaller.
  s.replace(text_at + v.text_used(), 9, "free room");
  // Text offsets count from the start of the text area, not of the file, so text_used() goes in
  // without text_at. The offset is at 20 in the record, the length at 24.
  fixture::PutInt(s, record + 20, 4, static_cast<std::uint32_t>(v.text_used()));
  fixture::PutInt(s, record + 24, 4, 9);
  // The body's sum comes first: it is stored inside the header, and the header's sum at 68 covers
  // it.
  fixture::PutInt(s, 48, 4, fx::Crc(std::string_view(s).substr(72)));
  fixture::PutInt(s, 68, 4, fx::Crc(std::string_view(s).substr(0, 68)));
  return s;
}

WideDisk FixtureDisk() {
  WideView v;
  EXPECT_TRUE(v.Open(fx::DiskBytes().wide));
  return v.Whole();
}

TEST(WideFile, ReadsTheFixtureWhole) {
  WideView v;
  // The second Open runs only on failure, to put the reason into the message.
  ASSERT_TRUE(v.Open(fx::DiskBytes().wide)) << v.Open(fx::DiskBytes().wide).error;
  EXPECT_EQ(v.dir_count(), fx::kDirs + 1);
  EXPECT_EQ(v.file_count(), fx::kFiles);
  EXPECT_EQ(v.total_bytes(), fx::kTotal);
  EXPECT_EQ(v.free_bytes(), fx::kFree);
  EXPECT_EQ(v.FileName(1), "ß.txt");
  EXPECT_EQ(v.FileName(2), "ǅ.txt");
  EXPECT_EQ(v.Size(3), fx::kBigSize);
  EXPECT_EQ(v.FileName(4), fx::kLongName);
  // Record 11 is f1_1.txt, the first file after the root's ten and the one file with a title.
  EXPECT_EQ(v.FileTitle(11), fx::kTitle);
  EXPECT_EQ(v.FileTitle(12), "");
  EXPECT_EQ(v.FileDate(11), "97/05/12");
  EXPECT_EQ(v.DirNo(fx::kFiles), fx::kDirs);
  EXPECT_EQ(v.FileName(fx::kFiles), "f2100_109.txt");
  EXPECT_EQ(v.DirName(2100), "D2100");
  // Folders above 50 lie under folder n / 2, the others under the root; 50 is the last of those.
  EXPECT_EQ(v.Parent(2100), 1050);
  EXPECT_EQ(v.Parent(50), 0);
  EXPECT_EQ(v.LastFile(2099), 10 + 19 * 2099);
  const FileRecord big = v.File(3);
  EXPECT_EQ(big.Size, fx::kBigSize);
  EXPECT_EQ(big.NameLen, 7);
}

// The encoder and the legacy view give exactly the bytes worked out by hand.
TEST(WideFile, BuildsTheFixtureBytes) {
  DiskFiles out;
  // The input was decoded from the fixture, so this is a round trip. It is the comparison with
  // hand-made bytes below that keeps one mistake in both reader and writer from passing.
  ASSERT_TRUE(BuildDiskFiles(FixtureDisk(), out));
  ASSERT_TRUE(out.wide());
  EXPECT_EQ(out.DirCount, fx::kLegacyDirs);
  EXPECT_EQ(out.FileCount, fx::kLegacyFiles);
  // 500 GiB does not fit the 32-bit field and is stored as its largest value.
  EXPECT_EQ(out.TotalBytes, 0x7FFFFFFF);
  EXPECT_EQ(out.dir_dat, fx::DiskBytes().dirs);
  EXPECT_EQ(out.file_dat.size(), fx::DiskBytes().files.size());
  // Compared with == inside EXPECT_TRUE, so that a mismatch does not print megabytes; the size
  // check above gives a first hint.
  EXPECT_TRUE(out.file_dat == fx::DiskBytes().files);
  EXPECT_TRUE(out.wide_dat == fx::DiskBytes().wide);
}

// Files of version 1, written before the text area had free room, read as
// the same disk.
TEST(WideFile, ReadsVersionOne) {
  const auto& b = fx::DiskBytes();
  WideView v1, v2;
  ASSERT_TRUE(v1.Open(fx::WideBytes(b.files, b.dirs, 0, /*version=*/1)));
  ASSERT_TRUE(v2.Open(b.wide));
  EXPECT_EQ(v1.version(), 1);
  // Without free room the last text ends where the text area does. In version 2 at least 4,096
  // bytes follow it.
  EXPECT_EQ(v1.text_used(), v1.text_bytes());
  EXPECT_LT(v2.text_used(), v2.text_bytes());
  EXPECT_EQ(v1.Whole(), v2.Whole());
}

TEST(WideFile, LegacyViewKeepsTheRecordFilesRules) {
  const auto& b = fx::DiskBytes();
  DiskEntry entry{"WIDE", fx::kLegacyDirs, fx::kLegacyFiles, 0x7FFFFFFF, 0x7FFFFFFF, "HDD", "2026/12/21"};
  std::vector<std::string> findings;
  EXPECT_TRUE(CheckDiskBytes(entry, b.files, b.dirs, findings)) << ::testing::PrintToString(findings);
  // The mark is in the root's record, the first of dir.dat, so one record is enough to tell a wide
  // disk from a plain one.
  EXPECT_TRUE(HasWideMark(std::string_view(b.dirs).substr(0, kDirRecordSize)));
  EXPECT_FALSE(HasWideMark(fixture::SampleDirBytes()));

  WideView v;
  ASSERT_TRUE(v.Open(b.wide));
  // With the last argument true the legacy view is also computed again from wide.dat's records;
  // with false the stored sums and counts have to do.
  EXPECT_TRUE(CheckLegacyFiles(v, b.files, b.dirs, entry, true));
  // Stale records after the view's last one are allowed, as in any file.dat.
  EXPECT_TRUE(CheckLegacyFiles(v, b.files + b.files.substr(0, kFileRecordSize), b.dirs, entry, true));
}

TEST(WideFile, LegacyFilesThatDisagreeAreRefused) {
  const auto& b = fx::DiskBytes();
  WideView v;
  ASSERT_TRUE(v.Open(b.wide));
  const DiskEntry entry{"WIDE", fx::kLegacyDirs, fx::kLegacyFiles, 0x7FFFFFFF, 0x7FFFFFFF, "HDD", "2026/12/21"};

  std::string files = b.files;
  // One flipped bit in the sixth record is enough to break the sum that wide.dat holds for
  // file.dat.
  files[kFileRecordSize * 5 + 1] ^= 1;
  EXPECT_EQ(CheckLegacyFiles(v, files, b.dirs, entry, false).kind, StoreError::Damaged);
  // The folder records without the root's.
  EXPECT_FALSE(CheckLegacyFiles(v, b.files, b.dirs.substr(kDirRecordSize), entry, false));
  DiskEntry counts = entry;
  // Here the files are untouched and just the index entry disagrees, by one file.
  counts.FileCount -= 1;
  EXPECT_FALSE(CheckLegacyFiles(v, b.files, b.dirs, counts, false));

  // A record file changed with its stamp made to match is still caught by
  // computing the view again.
  std::string disk = b.wide;
  const LegacyStamp forged = StampOf(files, b.dirs, fx::kLegacyDirs + 1, fx::kLegacyFiles);
  // The sum of file.dat is at 64 in the header, so the header's own sum has to be made again or
  // Open would refuse the file first.
  fixture::PutInt(disk, 64, 4, forged.file_crc);
  fixture::PutInt(disk, 68, 4, fx::Crc(std::string_view(disk).substr(0, 68)));
  WideView forged_view;
  ASSERT_TRUE(forged_view.Open(disk));
  // The stamp now agrees with the changed record, so the quick check accepts it; only the full one
  // below sees the difference.
  EXPECT_TRUE(CheckLegacyFiles(forged_view, files, b.dirs, entry, false));
  EXPECT_EQ(CheckLegacyFiles(forged_view, files, b.dirs, entry, true).kind, StoreError::Damaged);
  DiskEntry bytes = entry;
  // 7 GiB free must show in the entry as the capped 0x7FFFFFFF, so 5 is refused although files and
  // counts agree.
  bytes.FreeBytes = 5;
  EXPECT_FALSE(CheckLegacyFiles(v, b.files, b.dirs, bytes, true));
}

// Damage of every kind, each with the sums made to match where the fault is
// not the sum itself, so the check behind them is what refuses it.
TEST(WideFile, DamagedFilesAreRefused) {
  const std::string good = fx::DiskBytes().wide;
  // Makes both sums again, body first because the header's sum covers the body's. Sums at fixed
  // places can be made for any change that leaves the header's 72 bytes there.
  auto resum = [](std::string s) {
    fixture::PutInt(s, 48, 4, fx::Crc(std::string_view(s).substr(72)));
    fixture::PutInt(s, 68, 4, fx::Crc(std::string_view(s).substr(0, 68)));
    return s;
  };
  const std::size_t files_at = 72 + (fx::kDirs + 1) * 16;
  struct Case {
    const char* what;
    std::function<std::string()> make;
    // An empty string is found in any text, so cases that leave this out accept whatever reason is
    // given.
    const char* names = "";  // a part of the reason, when it matters which fault is told
  } cases[] = {
      {"empty", [] { return std::string(); }},
      {"header cut", [&] { return good.substr(0, 71); }},
      {"records cut", [&] { return good.substr(0, files_at + 20); }},
      {"last byte cut", [&] { return good.substr(0, good.size() - 1); }},
      {"a byte more", [&] { return good + "x"; }},
      {"body byte flipped", [&] { std::string s = good; s[files_at + 3] ^= 4; return s; }},
      {"header byte flipped", [&] { std::string s = good; s[20] ^= 1; return s; }},
      {"other magic", [&] { std::string s = good; s[0] = 'X'; return resum(s); }},
      {"version 3", [&] { std::string s = good; fixture::PutInt(s, 8, 2, 3); return resum(s); }},
      {"version 0", [&] { std::string s = good; fixture::PutInt(s, 8, 2, 0); return resum(s); }},
      {"other record size", [&] { std::string s = good; fixture::PutInt(s, 14, 2, 44); return resum(s); }},
      {"no root", [&] { std::string s = good; fixture::PutInt(s, 16, 4, 0); return resum(s); }},
      {"parent not below", [&] { std::string s = good; fixture::PutInt(s, 72 + 16 * 7, 4, 7); return resum(s); }},
      {"root with a parent", [&] { std::string s = good; fixture::PutInt(s, 72, 4, 1); return resum(s); }},
      {"LastFile going down", [&] { std::string s = good; fixture::PutInt(s, 72 + 16 * 9 + 4, 4, 3); return resum(s); }},
      {"LastFile past the files", [&] {
         std::string s = good;
         // The last folder would end at 40,001 while the header counts 40,000 files.
         fixture::PutInt(s, 72 + 16 * fx::kDirs + 4, 4, fx::kFiles + 1);
         return resum(s);
       }},
      {"DirNo wrong", [&] { std::string s = good; fixture::PutInt(s, files_at + 8, 4, 1); return resum(s); }},
      {"name past the text", [&] { std::string s = good; fixture::PutInt(s, files_at + 12, 4, 0x7FFFFFF0); return resum(s); }},
      {"title past the text", [&] { std::string s = good; fixture::PutInt(s, files_at + 24, 4, 0x7FFFFFF0); return resum(s); }},
      {"size over 63 bits", [&] { std::string s = good; fixture::PutInt(s, files_at, 8, -1); return resum(s); }},
      {"a record late in the file", [&] {
         std::string s = good;
         // Record 30,000 belongs to folder 1579, whose files are 29,993..30,011, so a DirNo of 0
         // is wrong there. The message must give the number counted from 1.
         fixture::PutInt(s, files_at + 40 * 29999 + 8, 4, 0);
         return resum(s);
       }, "30000 件目"},
      {"two records: the first is named", [&] {
         std::string s = good;
         fixture::PutInt(s, files_at + 40 * 29999 + 8, 4, 0);
         // Record 5 gets a name length that runs past the text. It is the lower of the two faults,
         // and must be the one reported even when the part holding record 30,000 is checked first.
         fixture::PutInt(s, files_at + 40 * 4 + 16, 4, 0x7FFFFFF0);
         return resum(s);
       }, "5 件目"},
      {"a bad sum before a broken folder", [&] {
         // The sums are made before the folder is broken, so the body's sum is wrong as well; that
         // is the fault to be told.
         std::string s = resum(good);
         fixture::PutInt(s, 72 + 16 * 9 + 4, 4, 3);
         return s;
       }, "チェックサム"},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.make();
    WideView v;
    const Status s = v.Open(bytes, "WIDE/wide.dat");
    EXPECT_EQ(s.kind, StoreError::Damaged) << c.what;
    EXPECT_NE(s.error.find("WIDE/wide.dat"), std::string::npos) << c.what << ": " << s.error;
    EXPECT_NE(s.error.find(c.names), std::string::npos) << c.what << ": " << s.error;
    // A refused file leaves the view empty, with none of its records to be read by mistake.
    EXPECT_EQ(v.file_count(), 0) << c.what;
    // Checked in parts, whatever their number and the order they run in,
    // whole or in runs of records, read in place or copied out, the file
    // gets the same answer.
    for (int parts : {2, 7, 64}) {
      for (int run : {0, 1, 333}) {
        WideView::Check check;
        // Begin may already refuse the file. Finish is called all the same and has to give that
        // reason.
        if (check.Begin(bytes, parts, "WIDE/wide.dat")) {
          if (run == 333) check.CopyThrough(CopyFrom(bytes));
          // The parts run last to first, so the reason cannot depend on which fault was met first.
          for (int part = parts - 1; part >= 0; --part) {
            // A run of 0 stands for checking the part in one call; 1 and 333 go through it in
            // steps of that many records.
            if (run == 0) {
              check.Part(part);
              continue;
            }
            int from = 0, to = 0;
            check.PartRecords(part, from, to);
            WideView::Check::Run checked;
            // `n` is the last record of a step. For records 1..1000 and runs of 333 it takes 333,
            // 666, 999 and 1332, so the final step asks past the part's end. A failed step ends
            // the loop, and EndPart still follows.
            for (int n = from + run - 1; n < to + run && check.CheckUpTo(part, n, checked); n += run) {}
            check.EndPart(part);
          }
        }
        WideView parted;
        const Status p = check.Finish(parted);
        EXPECT_EQ(p.error, s.error) << c.what << ", " << parts << " parts, runs of " << run;
        EXPECT_EQ(parted.file_count(), 0) << c.what;
      }
    }
  }
}

TEST(WideFile, ASoundFileCheckedInPartsOpens) {
  const std::string good = fx::DiskBytes().wide;
  // 50,000 parts are more than there are files, so some parts have no file record to check and
  // must still join up.
  for (int parts : {1, 3, 40000, 50000}) {
    WideView::Check check;
    ASSERT_TRUE(check.Begin(good, parts));
    for (int part = 0; part < parts; ++part) check.Part(part);
    WideView v;
    ASSERT_TRUE(check.Finish(v)) << parts << " parts";
    EXPECT_EQ(v.file_count(), fx::kFiles);
    EXPECT_EQ(v.FileName(fx::kFiles), "f2100_109.txt");
  }
  // In runs copied out, the parts cover every record once, and each run
  // gives its records' texts as soon as it is checked, from the copy or,
  // for a text outside it (a title written into the free room), from the
  // file.
  WideView whole;
  ASSERT_TRUE(whole.Open(good));
  // The second file gives record 7, r6.txt, a title that lies behind all other texts, so a copy of
  // its neighbours' texts does not hold it.
  for (const std::string& bytes : {good, TitleInFreeRoom(good, 7)}) {
    WideView::Check check;
    ASSERT_TRUE(check.Begin(bytes, 3));
    check.CopyThrough(CopyFrom(bytes));
    // The first record the next part should start with. Comparing it with `from` shows any gap or
    // overlap between parts.
    int next = 1;
    for (int part = 0; part < 3; ++part) {
      int from = 0, to = 0;
      check.PartRecords(part, from, to);
      EXPECT_EQ(from, next);
      WideView::Check::Run run;
      for (int n = from; n <= to; n += 1000) {
        // The last run of a part is cut short at `to`.
        const int end = std::min(to, n + 999);
        ASSERT_TRUE(check.CheckUpTo(part, end, run));
        for (int i = n; i <= end; ++i) {
          // ASSERT stops at the first wrong record instead of reporting up to 40,000 of them.
          ASSERT_EQ(run.FileName(i), whole.FileName(i)) << i;
          ASSERT_EQ(run.FileTitle(i), i == 7 && bytes != good ? "free room" : whole.FileTitle(i)) << i;
          ASSERT_EQ(run.DirNo(i), whole.DirNo(i)) << i;
        }
      }
      check.EndPart(part);
      next = to + 1;
    }
    // One past the last file, so the three parts together reached record 40,000.
    EXPECT_EQ(next, fx::kFiles + 1);
    WideView v;
    EXPECT_TRUE(check.Finish(v));
  }
}

TEST(Crc32Parts, JoinsToTheSumOfTheWhole) {
  std::string bytes;
  // The i / 251 term shifts the pattern as it goes, so it does not simply repeat every 256 bytes
  // and swapped parts would not give the same sum by chance.
  for (int i = 0; i < 100003; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 251));
  // Sizes 0, 1 and 5 are smaller than most of the part counts, so parts without bytes are joined
  // too.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5}, bytes.size()}) {
    const std::string_view whole = std::string_view(bytes).substr(0, size);
    for (int parts : {1, 2, 3, 8, 17}) {
      Crc32Parts sum;
      sum.Begin(whole, parts);
      for (int part = 0; part < parts; ++part) sum.Sum(part);
      EXPECT_EQ(sum.Total(), Crc32(whole)) << size << " bytes, " << parts << " parts";
    }
  }
}

// A small disk that fits the record files, for the cases to change in one respect. DOS is empty:
// its LastFile is 2, the same as the root's.
WideDisk SmallDisk() {
  WideDisk d;
  d.dirs = {MakeDirRecord("a:", 2, 0), MakeDirRecord("DOS", 2, 0)};
  d.files = {MakeFileRecord("README.TXT", "97/05/12", 0, 1234), MakeFileRecord("表示.LZH", "97/05/13", 0, 56789)};
  d.TotalBytes = 1457664;
  d.FreeBytes = 1000000;
  return d;
}

TEST(DiskFits, LimitsOfTheRecordFiles) {
  // The limits are tried on both sides. The root is in `dirs` but does not count as a folder, so
  // 2,001 entries are the 2,000 that fit.
  struct Case {
    const char* what;
    std::function<void(WideDisk&)> change;
    bool fits;
  } cases[] = {
      {"as it is", [](WideDisk&) {}, true},
      {"2,000 folders", [](WideDisk& d) { d.dirs.resize(2001, MakeDirRecord("X", 2, 0)); }, true},
      {"2,001 folders", [](WideDisk& d) { d.dirs.resize(2002, MakeDirRecord("X", 2, 0)); }, false},
      {"32,767 files", [](WideDisk& d) { d.files.resize(32767, d.files[0]); }, true},
      {"32,768 files", [](WideDisk& d) { d.files.resize(32768, d.files[0]); }, false},
      {"size 2^31 - 1", [](WideDisk& d) { d.files[1].Size = 0x7FFFFFFF; }, true},
      {"size 2^31", [](WideDisk& d) { d.files[1].Size = 0x80000000LL; }, false},
      {"total 2^31", [](WideDisk& d) { d.TotalBytes = 0x80000000LL; }, false},
      {"free 2^31", [](WideDisk& d) { d.FreeBytes = 0x80000000LL; }, false},
      {"name of 150 bytes", [](WideDisk& d) { d.files[0].Name = std::string(150, 'n'); }, true},
      {"name of 151 bytes", [](WideDisk& d) { d.files[0].Name = std::string(151, 'n'); }, false},
      {"double-byte name of 150 bytes", [](WideDisk& d) {
         std::string s;
         // 表 takes two bytes in code page 932 and three in UTF-8: 75 of them are 150 and 225
         // bytes. The name fits, so the limit is counted in code page 932.
         for (int i = 0; i < 75; ++i) s += "表";
         d.files[0].Name = s;
       }, true},
      {"folder name of 151 bytes", [](WideDisk& d) { d.dirs[1].Name = std::string(151, 'n'); }, false},
      {"ß", [](WideDisk& d) { d.files[0].Name = "ß.txt"; }, false},
      {"ǅ", [](WideDisk& d) { d.files[0].Name = "ǅ.txt"; }, false},
      {"not UTF-8", [](WideDisk& d) { d.files[0].Name = "a\xff.txt"; }, false},
      {"folder ß", [](WideDisk& d) { d.dirs[1].Name = "ß"; }, false},
      {"title of 160 bytes", [](WideDisk& d) { d.files[0].Title = std::string(160, 't'); }, true},
      {"title of 161 bytes", [](WideDisk& d) { d.files[0].Title = std::string(161, 't'); }, false},
      {"title with Ő", [](WideDisk& d) { d.files[0].Title = "Főtanúsítvány"; }, false},
  };
  for (const Case& c : cases) {
    WideDisk d = SmallDisk();
    c.change(d);
    EXPECT_EQ(DiskFits(d), c.fits) << c.what;
  }
}

// A disk that fits is written as the record files have always been, with
// nothing else and no mark.
TEST(DiskFits, ADiskThatFitsKeepsTodaysBytes) {
  WideDisk d;
  d.dirs = {MakeDirRecord("a:", 2, 0), MakeDirRecord("DOS", 2, 0), MakeDirRecord("UTIL", 3, 0),
            MakeDirRecord("BIN", 4, 1)};
  // Files stand in folder order: two in the root, none in DOS, one in UTIL, one in BIN. That is
  // why the folders' LastFile values run 2, 2, 3, 4.
  d.files = {MakeFileRecord("README.TXT", "97/05/12", 0, 1234), MakeFileRecord("表示.LZH", "97/05/13", 0, 56789),
             MakeFileRecord("ソフト一覧.TXT", "98/01/02", 2, 42, "ソフトの一覧"),
             MakeFileRecord("LHA.EXE", "96/12/31", 3, 40000)};
  d.TotalBytes = 1457664;
  d.FreeBytes = 1000000;
  DiskFiles out;
  ASSERT_TRUE(BuildDiskFiles(d, out));
  EXPECT_FALSE(out.wide());
  EXPECT_EQ(out.dir_dat, fixture::SampleDirBytes());
  EXPECT_EQ(out.file_dat, fixture::SampleFileBytes());
  // Four folder records, but the root is not counted.
  EXPECT_EQ(out.DirCount, 3);
  EXPECT_EQ(out.FileCount, 4);
}

TEST(DiskFits, ARootOfMoreFilesThanTheLayoutKeepsItsFirstOnes) {
  WideDisk d;
  // The root alone is over the limit, so the view cannot be made to fit by dropping whole folders
  // and the root itself has to be cut.
  d.dirs = {MakeDirRecord("a:", 40000, 0), MakeDirRecord("EMPTY", 40000, 0)};
  for (int i = 1; i <= 40000; ++i) d.files.push_back(MakeFileRecord("f" + std::to_string(i), "97/05/12", 0, i));
  DiskFiles out;
  ASSERT_TRUE(BuildDiskFiles(d, out));
  ASSERT_TRUE(out.wide());
  EXPECT_EQ(out.DirCount, 0);
  EXPECT_EQ(out.FileCount, 32767);
  EXPECT_EQ(out.dir_dat.size(), kDirRecordSize);
  DirRecord root;
  ASSERT_TRUE(DecodeDirRecord(out.dir_dat.data(), root));
  // The root's record is rewritten to end at the last file kept, not at 40,000; otherwise it would
  // point past the end of file.dat.
  EXPECT_EQ(root.LastFile, 32767);
  EXPECT_EQ(root.Name, "a:");
  FileRecord last;
  // Record 32,767 is at index 32,766.
  ASSERT_TRUE(DecodeFileRecord(out.file_dat.data() + 32766 * kFileRecordSize, last));
  EXPECT_EQ(last.Name, "f32767");
  std::vector<std::string> findings;
  EXPECT_TRUE(CheckDiskBytes({"X", 0, 32767, 0, 0, "G", "2026/01/01"}, out.file_dat, out.dir_dat, findings));
}

TEST(DiskFits, RecordsThatBreakTheInvariantsAreNotWritten) {
  // Each case breaks one rule. Where LastFile is too short both folders are set to 1, so the
  // values still do not go down and just the count of two files disagrees.
  struct Case {
    const char* what;
    std::function<void(WideDisk&)> change;
  } cases[] = {
      {"no root", [](WideDisk& d) { d.dirs.clear(); }},
      {"DirNo of another folder", [](WideDisk& d) { d.files[1].DirNo = 1; }},
      {"LastFile short of the files", [](WideDisk& d) { d.dirs[1].LastFile = 1; d.dirs[0].LastFile = 1; }},
      {"parent not below", [](WideDisk& d) { d.dirs[1].Parent = 1; }},
      {"negative size", [](WideDisk& d) { d.files[0].Size = -1; }},
  };
  for (const Case& c : cases) {
    WideDisk d = SmallDisk();
    c.change(d);
    DiskFiles out;
    // BuildDiskFiles checks the records before it encodes them, so a broken disk in memory is
    // refused with the same kind as a damaged file.
    EXPECT_EQ(BuildDiskFiles(d, out).kind, StoreError::Damaged) << c.what;
  }
}

}  // namespace
}  // namespace vu::catalog
