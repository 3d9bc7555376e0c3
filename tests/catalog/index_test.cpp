/*
 * Checks how the disk index, filebase.dat, is formatted, parsed, appended to and rewritten. An
 * entry is seven lines of text: name, two counts, two byte sizes, genre and date, in code page 932
 * on disk and UTF-8 in a DiskEntry. Some tests call FormatDiskEntry and ParseIndex on strings; the
 * others put raw bytes in a temporary folder, run a CatalogStore on it and look at the entries or
 * the file afterwards. Expected bytes come from the fixture's IndexEntryBytes, apart from the
 * formatter under test. An edit that fails must leave the old bytes.
 */
#include "catalog/catalog_store.h"
#include "catalog/store_ops.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vu::catalog {
namespace {

using fixture::IndexEntryBytes;
using fixture::ReadBytes;
using fixture::TempDir;
using fixture::WriteBytes;

const std::string kCdEntry = IndexEntryBytes("GAMES1", 12, 345, 681574400, 0, "CD", "1997/05/12");
// The name is データ in code page 932, and the free space of -1 takes a minus sign through the number
// lines.
const std::string kFdEntry = IndexEntryBytes("\x83\x66\x81\x5b\x83\x5e", 0, 3, 1457664, -1, "FD", "1998/01/02");

DiskEntry Entry(std::string name, std::string genre) {
  DiskEntry e;
  e.Name = std::move(name);
  e.DirCount = 1;
  e.FileCount = 2;
  e.TotalBytes = 1457664;
  e.FreeBytes = 1024;
  e.Genre = std::move(genre);
  e.Date = "1997/05/12";
  return e;
}

TEST(Index, FormatsNumberLinesWithBlanks) {
  DiskEntry e{"データ", 12, 0, 681574400, -5, "CD-ROM", "1997/05/12"};
  std::string out;
  ASSERT_TRUE(FormatDiskEntry(e, out));
  EXPECT_EQ(out, IndexEntryBytes("\x83\x66\x81\x5b\x83\x5e", 12, 0, 681574400, -5, "CD-ROM", "1997/05/12"));
  // A number has a blank after it and, when it is not negative, one before it in the place of the
  // sign: 12 is written " 12 " and -5 is written "-5 ".
  EXPECT_NE(out.find("\r\n 12 \r\n 0 \r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n-5 \r\n"), std::string::npos);

  DiskEntry broken = e;
  broken.Genre = "CD\r\nX";  // would shift every later line of the index
  EXPECT_FALSE(FormatDiskEntry(broken, out));
}

struct ParseCase {
  const char* what;
  std::string bytes;
  int entries;          // -1: an error
  const char* error;    // a piece of the error text
};

std::string WithLf(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != '\r') out += c;
  }
  return out;
}

TEST(Index, ParsesWhatOtherMachinesWrite) {
  // The limits are those of signed fields: 40000 is past 32767, and 3000000000 is past 2147483647.
  // The 18 empty lines would fill two entries of seven lines, so they must not be read as entries
  // with empty fields. The entry cut short has three of its seven lines, and the error counts
  // entries from 1, hence 2 番目.
  const ParseCase cases[] = {
      {"empty file", "", 0, nullptr},
      {"two entries", kCdEntry + kFdEntry, 2, nullptr},
      {"LF instead of CR LF", WithLf(kCdEntry + kFdEntry), 2, nullptr},
      {"trailing empty lines", kCdEntry + "\r\n\r\n\n", 1, nullptr},
      {"more trailing empty lines than an entry has", kCdEntry + std::string(18, '\n'), 1, nullptr},
      {"no final line end", kCdEntry.substr(0, kCdEntry.size() - 2), 1, nullptr},
      {"numbers without blanks", "A\r\n12\r\n3\r\n100\r\n0\r\nCD\r\n1997/05/12\r\n", 1, nullptr},
      {"empty genre", IndexEntryBytes("A", 0, 0, 0, 0, "", "1997/05/12"), 1, nullptr},
      {"last entry cut short", kCdEntry + "B\r\n 1 \r\n 2 \r\n", -1, "2 番目の項目が途中で切れています"},
      {"number line not a number", "A\r\n 1 \r\n x12 \r\n 0 \r\n 0 \r\nCD\r\n1997/05/12\r\n", -1, "FileCount"},
      {"empty number line", "A\r\n\r\n 1 \r\n 0 \r\n 0 \r\nCD\r\n1997/05/12\r\n", -1, "DirCount"},
      {"count past 16 bits", "A\r\n 1 \r\n 40000 \r\n 0 \r\n 0 \r\nCD\r\n1997/05/12\r\n", -1, "FileCount"},
      {"bytes past 32 bits", "A\r\n 1 \r\n 1 \r\n 3000000000 \r\n 0 \r\nCD\r\n1997/05/12\r\n", -1, "TotalBytes"},
  };
  for (const auto& c : cases) {
    std::vector<IndexEntry> out;
    Status s = ParseIndex(c.bytes, out);
    if (c.entries < 0) {
      EXPECT_EQ(s.kind, StoreError::Damaged) << c.what;
      EXPECT_NE(s.error.find(c.error), std::string::npos) << c.what << ": " << s.error;
    } else {
      ASSERT_TRUE(s) << c.what << ": " << s.error;
      EXPECT_EQ(static_cast<int>(out.size()), c.entries) << c.what;
    }
  }
}

TEST(Index, ReadsFieldsAndDecodesText) {
  TempDir dir;
  // CR LF and LF entries stand in one file, so the kind of line end cannot be settled once from
  // the first line.
  WriteBytes(dir.path() / "filebase.dat", kCdEntry + WithLf(kFdEntry));
  CatalogStore store(dir.str());
  std::vector<DiskEntry> entries;
  ASSERT_TRUE(store.ReadDiskEntries(entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (DiskEntry{"GAMES1", 12, 345, 681574400, 0, "CD", "1997/05/12"}));
  EXPECT_EQ(entries[1], (DiskEntry{"データ", 0, 3, 1457664, -1, "FD", "1998/01/02"}));

  DiskEntry found;
  ASSERT_TRUE(store.FindDiskEntry("データ", found));
  EXPECT_EQ(found.FileCount, 3);
  EXPECT_EQ(store.FindDiskEntry("games1", found).kind, StoreError::NotFound);  // exact case
}

TEST(Index, MissingIndexIsAnErrorUntilEnsured) {
  TempDir dir;
  CatalogStore store(dir.str());
  std::vector<DiskEntry> entries;
  EXPECT_EQ(store.ReadDiskEntries(entries).kind, StoreError::NotFound);
  WriteBytes(dir.path() / "kankyo.dat", "*.TXT\r\n");
  ASSERT_TRUE(store.EnsureCatalogFiles());
  EXPECT_EQ(ReadBytes(dir.path() / "kankyo.dat"), "*.TXT\r\n");  // left untouched
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "kankyo5.dat"));
  ASSERT_TRUE(store.ReadDiskEntries(entries));
  EXPECT_TRUE(entries.empty());
  // Filled beforehand to show that the call clears the list and does not add to it.
  std::vector<std::string> genres{"stale"};
  ASSERT_TRUE(store.DistinctGenres(genres));
  EXPECT_TRUE(genres.empty());
}

TEST(Index, AppendsAtTheEndAndRepairsAnUncleanTail) {
  TempDir dir;
  CatalogStore store(dir.str());
  ASSERT_TRUE(store.AppendDiskEntry(Entry("A", "CD")));  // creates the index
  ASSERT_TRUE(store.AppendDiskEntry(Entry("B", "FD")));
  const std::string two = ReadBytes(dir.path() / "filebase.dat");
  EXPECT_EQ(two, IndexEntryBytes("A", 1, 2, 1457664, 1024, "CD", "1997/05/12") +
                     IndexEntryBytes("B", 1, 2, 1457664, 1024, "FD", "1997/05/12"));

  // Empty lines after the last entry would end up inside the index.
  WriteBytes(dir.path() / "filebase.dat", two + "\r\n\r\n");
  ASSERT_TRUE(store.AppendDiskEntry(Entry("C", "CD")));
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"),
            two + IndexEntryBytes("C", 1, 2, 1457664, 1024, "CD", "1997/05/12"));

  // No line end after the last entry: the new entry must not join its last line.
  WriteBytes(dir.path() / "filebase.dat", two.substr(0, two.size() - 2));
  ASSERT_TRUE(store.AppendDiskEntry(Entry("C", "CD")));
  std::vector<DiskEntry> entries;
  ASSERT_TRUE(store.ReadDiskEntries(entries));
  ASSERT_EQ(entries.size(), 3u);
  // Had the entries been joined, B's date would have run on into the new name and read
  // 1997/05/12C.
  EXPECT_EQ(entries[1].Date, "1997/05/12");
  EXPECT_EQ(entries[2].Name, "C");
}

TEST(Index, AppendLeavesADamagedIndexAlone) {
  TempDir dir;
  // The second entry stops after two lines, so the lines of an entry appended here would be read
  // as the rest of B.
  const std::string damaged = kCdEntry + "B\r\n 1 \r\n";
  WriteBytes(dir.path() / "filebase.dat", damaged);
  CatalogStore store(dir.str());
  EXPECT_EQ(store.AppendDiskEntry(Entry("C", "CD")).kind, StoreError::Damaged);
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"), damaged);
}

TEST(Index, RewriteChangesDropsAndKeepsEntriesInOrder) {
  TempDir dir;
  const std::string third = WithLf(IndexEntryBytes("KEEP", 0, 0, 0, 0, "CD", "1999/09/09"));
  WriteBytes(dir.path() / "filebase.dat", kCdEntry + kFdEntry + third);
  // A temporary file left by an interrupted run must not add its entries.
  WriteBytes(dir.path() / "56789123.tmp", IndexEntryBytes("STALE", 0, 0, 0, 0, "CD", "1990/01/01"));
  CatalogStore store(dir.str());
  // The callback decides entry by entry: nullopt drops it, a changed copy gets new bytes, and an
  // equal one keeps the bytes it had. GAMES1, データ and KEEP take one branch each, and those that
  // stay keep their order.
  ASSERT_TRUE(store.RewriteIndex([](const DiskEntry& e) -> std::optional<DiskEntry> {
    if (e.Name == "GAMES1") return std::nullopt;
    if (e.Name == "データ") {
      DiskEntry c = e;
      c.Name = "データ2";
      c.FreeBytes = 4096;
      return c;
    }
    return e;
  }));
  // The unchanged entry keeps its bytes (LF line ends included).
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"),
            IndexEntryBytes("\x83\x66\x81\x5b\x83\x5e\x32", 0, 3, 1457664, 4096, "FD", "1998/01/02") + third);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "56789123.tmp"));

  // Dropping the two entries still there leaves a file of no bytes, which is an index without
  // disks and not a missing one.
  ASSERT_TRUE(store.RewriteIndex([](const DiskEntry&) { return std::optional<DiskEntry>(); }));
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"), "");
}

TEST(Index, FailedRewriteKeepsTheOldIndex) {
  TempDir dir;
  WriteBytes(dir.path() / "filebase.dat", kCdEntry);
  CatalogStore store(dir.str());
  auto same = [](const DiskEntry& e) { return std::optional<DiskEntry>(e); };

  // The temporary file on a full disk.
  ops::SetFaultPlan({0, ops::FaultPlan::Mode::Fail, ENOSPC});
  Status s = store.RewriteIndex(same);
  // Cleared before anything else runs, so the planned failure cannot reach the later calls of this
  // test.
  ops::ClearFaultPlan();
  EXPECT_EQ(s.kind, StoreError::Io) << s.error;
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"), kCdEntry);

  // A link in the temporary file's place is never written through.
  std::filesystem::create_symlink("/dev/full", dir.path() / "56789123.tmp");
  s = store.RewriteIndex(same);
  EXPECT_EQ(s.kind, StoreError::Io) << s.error;
  // Writing through the link to /dev/full would fail for lack of space, also an input/output
  // error, so the kind proves little here; the text shows that the link itself was refused.
  EXPECT_NE(s.error.find("56789123.tmp: 普通のファイルではありません"), std::string::npos) << s.error;
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"), kCdEntry);

  // A damaged index is not rewritten at all.
  std::filesystem::remove(dir.path() / "56789123.tmp");
  WriteBytes(dir.path() / "filebase.dat", "A\r\nnot a number\r\n");
  // The link is gone by now, so the refusal comes from the index alone, whose second line has to
  // be a number.
  EXPECT_EQ(store.RewriteIndex(same).kind, StoreError::Damaged);
  EXPECT_EQ(ReadBytes(dir.path() / "filebase.dat"), "A\r\nnot a number\r\n");
}

TEST(Index, GenresInOrderOfFirstAppearance) {
  TempDir dir;
  WriteBytes(dir.path() / "filebase.dat",
             IndexEntryBytes("A", 0, 0, 0, 0, "CD", "1997/05/12") + IndexEntryBytes("B", 0, 0, 0, 0, "", "1997/05/12") +
                 IndexEntryBytes("C", 0, 0, 0, 0, "FD", "1997/05/12") +
                 IndexEntryBytes("D", 0, 0, 0, 0, "CD", "1997/05/12") +
                 IndexEntryBytes("E", 0, 0, 0, 0, "cd", "1997/05/12"));
  CatalogStore store(dir.str());
  std::vector<std::string> genres;
  ASSERT_TRUE(store.DistinctGenres(genres));
  // The empty genre of B is left out, the second CD is not repeated, and cd counts apart from CD.
  EXPECT_EQ(genres, (std::vector<std::string>{"CD", "FD", "cd"}));
}

TEST(Index, HoldsMoreThanTwoThousandDisks) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 2500; ++i) {
    // i % 7 gives the seven genres G0 to G6; NEW from the appended entry makes eight and, as the
    // last to appear, comes last.
    bytes += IndexEntryBytes("DISK" + std::to_string(i), 0, 0, 0, 0, "G" + std::to_string(i % 7), "1997/05/12");
  }
  WriteBytes(dir.path() / "filebase.dat", bytes);
  CatalogStore store(dir.str());
  ASSERT_TRUE(store.AppendDiskEntry(Entry("LAST", "NEW")));
  std::vector<DiskEntry> entries;
  ASSERT_TRUE(store.ReadDiskEntries(entries));
  ASSERT_EQ(entries.size(), 2501u);
  EXPECT_EQ(entries.back().Name, "LAST");
  std::vector<std::string> genres;
  ASSERT_TRUE(store.DistinctGenres(genres));
  EXPECT_EQ(genres.size(), 8u);
  EXPECT_EQ(genres.back(), "NEW");
}

}  // namespace
}  // namespace vu::catalog
