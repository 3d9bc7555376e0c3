// CheckDisk and CheckCatalog over the sample catalog and over copies of it
// damaged one fault at a time, each written byte by byte.
#include "catalog/catalog_check.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;

// Every line gets its own newline, so a catalog with no findings compares equal to "" and a single
// finding compares equal to its text plus one newline. A failed comparison then prints all the
// findings together.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The sample's index with other counts for DOSツール, and EMPTY listed once
// more when `twice`.
std::string SampleIndex(int dirs = 3, int files = 4, bool twice = false) {
  // Built once and appended once or twice, so the repeated entry is byte for byte the same as the
  // first. DirCount leaves out the root: the default 3 goes with the four records of SampleDirs.
  std::string empty = IndexEntryBytes("EMPTY", 0, 0, 0, 0, "CD", "1998/01/01");
  return IndexEntryBytes(kDiskName, dirs, files, 1457664, 1000000, "FD", "1997/05/12") + empty +
         (twice ? empty : "");
}

// The sample's dir.dat with one record replaced (1-based).
std::string SampleDirs(int replace = 0, const std::string& with = {}) {
  // LastFile is a running total, never going down: 2, 2, 3, 4 gives the root files 1 and 2, DOS
  // none, UTIL file 3 and BIN file 4. A parent comes before its child: BIN names directory 1,
  // which is DOS.
  std::string recs[] = {DirRecordBytes("a:", 2, 2, 0), DirRecordBytes("DOS", 3, 2, 0), DirRecordBytes("UTIL", 4, 3, 0),
                        DirRecordBytes("BIN", 3, 4, 1)};
  // 0 keeps the sample as it is. The number must not exceed 4, since nothing here checks it
  // against the array.
  if (replace > 0) recs[replace - 1] = with;
  return recs[0] + recs[1] + recs[2] + recs[3];
}

// The sample's file.dat, replaced the same way as in SampleDirs. The DirNo values 0, 0, 2, 3 must
// agree with the LastFile totals there; changing one side alone makes the healthy sample report
// findings.
std::string SampleFiles(int replace = 0, const std::string& with = {}) {
  std::string recs[] = {FileRecordBytes("README.TXT", 10, "", 0, "97/05/12", 0, 1234),
                        FileRecordBytes("B.LZH", 5, "", 0, "97/05/13", 0, 56789),
                        FileRecordBytes("C.TXT", 5, "", 0, "98/01/02", 2, 42),
                        FileRecordBytes("LHA.EXE", 7, "", 0, "96/12/31", 3, 40000)};
  if (replace > 0) recs[replace - 1] = with;
  return recs[0] + recs[1] + recs[2] + recs[3];
}

// Each test gets a new fixture object and so its own temporary catalog; damage done in one test
// can't reach another.
class CatalogCheck : public ::testing::Test {
 protected:
  void SetUp() override { WriteSampleDisk(dir_.path()); }
  // The folder goes by the UTF-8 name, while the index entry in SampleIndex is built from
  // kDiskName.
  sfs::path Disk() const { return dir_.path() / kDiskNameUtf8; }
  // With no names given the whole catalog is checked, including folders the index doesn't list.
  std::vector<std::string> Check(const std::vector<std::string>& disks = {}) {
    std::vector<std::string> findings;
    Status s = CheckCatalog(CatalogStore(dir_.str()), disks, findings);
    // A failed status must not pass for an empty list of findings. This is EXPECT because the
    // ASSERT macros return without a value and can't be used in a function that returns one.
    EXPECT_TRUE(s) << s.error;
    return findings;
  }
  TempDir dir_;
};

// The catalog's own files, stale records after FileCount and folders
// without records are all part of a healthy catalog.
TEST_F(CatalogCheck, SampleCatalogIsClean) {
  EXPECT_EQ(Joined(Check()), "");
  // None of these names may count as a disk or as an unfinished change. The moved-aside
  // catalog;journal.damaged is accepted here, whereas catalog;journal itself is a finding in the
  // fault cases below.
  WriteBytes(dir_.path() / "file.dat", "");  // files of the data directory are not disks
  WriteBytes(dir_.path() / "kankyo.dat", "");
  WriteBytes(dir_.path() / "56789123.tmp", "half an index");
  WriteBytes(dir_.path() / "catalog;lock", "");
  WriteBytes(dir_.path() / "catalog;journal.damaged", "garbage");
  // An empty folder is no finding. GAMES in the tests below is one, because it holds a dir.dat or
  // a file.dat.
  sfs::create_directories(dir_.path() / "notes");
  // The fifth record has DirNo 9, far past DirCount 3, yet gives no finding because FileCount is 4
  // and records after that aren't judged. An extra record in dir.dat is treated differently: it is
  // a fault case below.
  WriteBytes(Disk() / "file.dat", SampleFiles() + FileRecordBytes("OLD.TXT", 7, "", 0, "90/01/01", 9, 1));
  EXPECT_EQ(Joined(Check()), "");

  // The same disk checked alone through CheckDisk, with its entry taken from the index, must agree
  // with the check of the whole catalog.
  std::vector<std::string> findings;
  DiskEntry e;
  ASSERT_TRUE(CatalogStore(dir_.str()).FindDiskEntry(kDiskNameUtf8, e));
  EXPECT_TRUE(CheckDisk(CatalogStore(dir_.str()), e, findings));
  EXPECT_TRUE(findings.empty());
}

// Each case is the sample catalog with one fault.
TEST(CatalogCheckFaults, FindsEachFault) {
  // What a fault can touch: the catalog's folder, and in it the folder of the DOSツール disk. EMPTY
  // is reached through data.
  struct Where {
    sfs::path data, disk;
  };
  // Only the first finding's text is compared, so the order of findings matters. The count catches
  // the rest: a fault that also sets off a second, misleading finding fails its case even when the
  // first text is right.
  struct Case {
    const char* what;
    std::function<void(const Where&)> damage;
    std::string finding;  // a part of the first finding
    std::size_t count;    // findings in all
  };
  // Example for DirNo: file 4 lies past UTIL's LastFile 3 and within BIN's 4, so it belongs to
  // directory 3, and a DirNo of 2 is reported. Example for sizes: four records of 330 bytes are
  // 1320, and ten more bytes make 1330. A DirCount of 2001 gives one finding only, with no second
  // one about the length of dir.dat.
  const Case cases[] = {
      {"folder missing", [](const Where& w) { sfs::remove_all(w.data / "EMPTY"); }, "ディスク \"EMPTY\": フォルダがありません", 1},
      {"dir.dat missing", [](const Where& w) { sfs::remove(w.disk / "dir.dat"); }, "ディスク \"DOSツール\": dir.dat がありません", 1},
      {"file.dat missing", [](const Where& w) { sfs::remove(w.data / "EMPTY" / "file.dat"); }, "\"EMPTY\": file.dat がありません", 1},
      {"partial file record", [](const Where& w) { WriteBytes(w.disk / "file.dat", SampleFiles() + "0123456789"); },
       "file.dat の終わりに半端なレコードがあります (1330 バイトは 330 バイトのレコード 4 件と 10 バイトです)", 1},
      {"partial dir record", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs().substr(0, 3 * 156 + 100)); },
       "dir.dat の終わりに半端なレコードがあります", 2},  // and one record short of DirCount + 1
      {"dir.dat longer than DirCount + 1", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs() + DirRecordBytes("X", 1, 4, 0)); },
       "dir.dat のレコードが 5 件あります (DirCount 3 ならルートと合わせて 4 件のはずです)", 1},
      {"file.dat shorter than FileCount", [](const Where& w) { WriteBytes(w.disk / "file.dat", SampleFiles().substr(0, 3 * 330)); },
       "file.dat のレコードが 3 件しかありません (FileCount は 4 です)", 1},
      {"DirCount past the limit", [](const Where& w) { WriteBytes(w.data / "filebase.dat", SampleIndex(2001)); },
       "DirCount (2001) が 0〜2000 の範囲外です", 1},
      {"LastFile going down", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs(3, DirRecordBytes("UTIL", 4, 1, 0))); },
       "dir.dat の 3 件目 (ディレクトリ 2): LastFile (1) が前のディレクトリの LastFile (2) より小さくなっています", 1},
      {"LastFile negative", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs(1, DirRecordBytes("a:", 2, -1, 0))); },
       "dir.dat の 1 件目 (ディレクトリ 0): LastFile (-1) が負の値です", 1},
      {"last LastFile not FileCount", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs(4, DirRecordBytes("BIN", 3, 3, 1))); },
       "最後のディレクトリ (3) の LastFile (3) が FileCount (4) と違います", 1},
      {"FileCount past the last LastFile", [](const Where& w) { WriteBytes(w.data / "filebase.dat", SampleIndex(3, 3)); },
       "最後のディレクトリ (3) の LastFile (4) が FileCount (3) と違います", 1},
      {"DirNo of another directory",
       [](const Where& w) { WriteBytes(w.disk / "file.dat", SampleFiles(4, FileRecordBytes("LHA.EXE", 7, "", 0, "96/12/31", 2, 1))); },
       "file.dat の 4 件目: DirNo (2) が LastFile から決まるディレクトリ (3) と違います", 1},
      {"DirNo past DirCount",
       [](const Where& w) { WriteBytes(w.disk / "file.dat", SampleFiles(1, FileRecordBytes("A", 1, "", 0, "96/12/31", 4, 1))); },
       "file.dat の 1 件目: DirNo (4) が 0〜3 の範囲外です", 1},
      {"file record that does not decode",
       [](const Where& w) { WriteBytes(w.disk / "file.dat", SampleFiles(2, FileRecordBytes("A", -2, "", 0, "96/12/31", 0, 1))); },
       "2 件目: NameLen が負の値です (-2)", 1},
      {"parent not below its child", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs(2, DirRecordBytes("DOS", 3, 2, 3))); },
       "dir.dat の 2 件目 (ディレクトリ 1): Parent (3) が 0〜0 の範囲外です", 1},
      {"root with a parent", [](const Where& w) { WriteBytes(w.disk / "dir.dat", SampleDirs(1, DirRecordBytes("a:", 2, 2, 1))); },
       "ルートの Parent (1) は 0 のはずです", 1},
      {"folder with records and no entry", [](const Where& w) { WriteBytes(w.data / "GAMES" / "dir.dat", DirRecordBytes("a:", 2, 0, 0)); },
       "フォルダ \"GAMES\" にはレコードがありますが、索引に項目がありません", 1},
      {"folder of a killed registration", [](const Where& w) { WriteBytes(w.data / ";new;77-0;GAMES" / "file.dat", ""); },
       "一時フォルダ \";new;77-0;GAMES\" が残っています (中断した登録の一時フォルダです。次の起動か zumora repair で消えます)", 1},
      {"empty temporary folder", [](const Where& w) { sfs::create_directories(w.data / ";old;77-1;EMPTY"); },
       "一時フォルダ \";old;77-1;EMPTY\" が残っています (中断した変更の", 1},
      {"journal pending", [](const Where& w) { WriteBytes(w.data / "catalog;journal", "catalog-journal 1\n"); },
       "変更の途中で止まった記録があります (catalog;journal)", 1},
      {"temporary journal left", [](const Where& w) { WriteBytes(w.data / "catalog;journal;tmp", "catalog-jou"); },
       "書きかけの変更記録 (catalog;journal;tmp) が残っています", 1},
      {"name listed twice", [](const Where& w) { WriteBytes(w.data / "filebase.dat", SampleIndex(3, 4, true)); },
       "ディスク \"EMPTY\": 索引に 2 回載っています", 1},
      // Every file in the wrong directory: the first ones, then their number.
      {"many bad records",
       [](const Where& w) {
         // BIG has only a root, so DirNo 9 is outside 0 to 0 in all 30 records. The root's
         // LastFile 30 equals FileCount, which keeps other findings out. The 21 expected are 20
         // records and one line with the number.
         std::string files;
         for (int i = 0; i < 30; ++i) files += FileRecordBytes("A", 1, "", 0, "96/12/31", 9, 1);
         WriteBytes(w.data / "filebase.dat", SampleIndex() + IndexEntryBytes("BIG", 0, 30, 0, 0, "", ""));
         WriteBytes(w.data / "BIG" / "dir.dat", DirRecordBytes("q:", 2, 30, 0));
         WriteBytes(w.data / "BIG" / "file.dat", files);
       },
       "ディスク \"BIG\": file.dat の 1 件目: DirNo (9) が 0〜0 の範囲外です", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new catalog for each case, so that faults don't add up and the expected count holds.
    TempDir dir;
    WriteSampleDisk(dir.path());
    c.damage({dir.path(), dir.path() / kDiskNameUtf8});
    std::vector<std::string> findings;
    Status s = CheckCatalog(CatalogStore(dir.str()), {}, findings);
    ASSERT_TRUE(s) << s.error;
    // Must stop the test here, because findings[0] is read next. The two checks after it are
    // EXPECT, so a wrong text or count still lets the remaining cases run.
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(findings[0].find(c.finding), std::string::npos) << Joined(findings);
    EXPECT_EQ(findings.size(), c.count) << Joined(findings);
  }
}

// Named disks: only they are looked at, and a name the index lacks is a
// finding; folders without an entry belong to the whole catalog's check.
TEST_F(CatalogCheck, ChecksOnlyTheNamedDisks) {
  // Two faults outside EMPTY: one in another listed disk, one in a folder without an entry. Checks
  // by name must report neither unless the disk itself is named.
  sfs::remove(Disk() / "dir.dat");
  WriteBytes(dir_.path() / "GAMES" / "file.dat", "");
  EXPECT_EQ(Joined(Check({"EMPTY"})), "");
  EXPECT_EQ(Joined(Check({"EMPTY", "NOPE"})), "ディスク \"NOPE\": 索引にありません\n");
  EXPECT_EQ(Joined(Check({kDiskNameUtf8})), "ディスク \"DOSツール\": dir.dat がありません\n");
  // The whole catalog gives both: the missing dir.dat and the GAMES folder, for which an empty
  // file.dat is enough.
  EXPECT_EQ(Check().size(), 2u);
}

// Without a readable index there is nothing to compare the folders with.
TEST_F(CatalogCheck, FailsWithoutAReadableIndex) {
  std::vector<std::string> findings;
  // Too short to be an index entry. A broken index is Damaged and an absent one NotFound, so
  // callers can tell them apart.
  WriteBytes(dir_.path() / "filebase.dat", "X\r\n 1 \r\n");
  EXPECT_EQ(CheckCatalog(CatalogStore(dir_.str()), {}, findings).kind, StoreError::Damaged);
  sfs::remove(dir_.path() / "filebase.dat");
  EXPECT_EQ(CheckCatalog(CatalogStore(dir_.str()), {}, findings).kind, StoreError::NotFound);
  // Checked once for both calls, as they share the list: a check that fails must not leave
  // findings behind, not even for the disk folders still there.
  EXPECT_TRUE(findings.empty());
}

}  // namespace
}  // namespace vu::catalog
