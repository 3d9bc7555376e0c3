// The log import over logs written by LogWriter: the disks and records it
// makes, compared with bytes built from the layout tables; the table of
// awkward logs; logs split into blocks anywhere; and a failing or killed
// import, which leaves every library whole or not there at all.
#include "catalog/log_import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_check.h"
#include "catalog/disk_scan.h"
#include "catalog/store_ops.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/killed_child.h"
#include "tests/catalog/log_writer.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;

// Passed to the imports below as the day of import and expected by Catalogued in the Date of the
// index entries; a fixed day keeps the bytes of filebase.dat the same from run to run.
constexpr const char* kToday = "2024/01/02";

// Logs and records hold code page 932 while the literals here are UTF-8, so expected bytes go
// through this; names and reasons taken from a report are compared in UTF-8.
std::string Cp(std::string_view utf8) { return text::Cp932FromUtf8(utf8); }

// The part of a disk that a report and an index entry have in common, so lists from either compare
// with ==, order included.
struct Disk {
  std::string name;
  int files;
  std::int64_t bytes;
  bool operator==(const Disk&) const = default;
};

struct Skip {
  std::string name;
  std::string reason;
  bool operator==(const Skip&) const = default;
};

// gtest prints with these when a comparison fails; it finds them because they stand in the
// namespace of their types.
std::ostream& operator<<(std::ostream& os, const Disk& d) { return os << d.name << "/" << d.files << "/" << d.bytes; }
std::ostream& operator<<(std::ostream& os, const Skip& s) { return os << s.name << ": " << s.reason; }

// The reasons are compared whole with what the import reports, so a change to the wording there
// has to be made here too.
const std::string kTaken = "同じタイトル名は使えません";
const std::string kTooMany = "ファイルの数が 32767 を超えたので登録できません";
const std::string kForbidden = "タイトルに * ? \\ / , < > : ; | \" は入れてはいけません";

// Import and Catalogued work on whatever store_ holds when they are called. Tests that need a
// fresh catalog per pass assign store_ a new one and must first write an empty filebase.dat into
// its folder.
class LogImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = tmp_.path() / "data";
    sfs::create_directories(data_);
    // An index of zero bytes is a catalog without disks, the state the imports start from.
    WriteBytes(data_ / "filebase.dat", "");
  }

  // Feeds `log` in blocks of `block` bytes.
  LogImportReport Import(const std::string& log, bool dry_run = false, std::size_t block = 4096) {
    // A new import for each call, so no forum, library or count carries over from an earlier log.
    LogImport import(store_, {dry_run, kToday});
    // substr shortens the last block: 5000 bytes in blocks of 4096 are fed as 4096 and 904.
    // `block` must not be 0, or the loop would not advance; an empty log feeds nothing and goes
    // straight to Finish.
    for (std::size_t at = 0; at < log.size(); at += block) import.Feed(std::string_view(log).substr(at, block));
    import.Finish();
    return import.report();
  }

  static std::vector<Disk> Disks(const LogImportReport& r) {
    std::vector<Disk> out;
    for (const auto& d : r.disks) out.push_back({d.name, d.files, d.bytes});
    return out;
  }
  static std::vector<Skip> Skips(const LogImportReport& r) {
    std::vector<Skip> out;
    for (const auto& s : r.skipped) out.push_back({s.name, s.reason});
    return out;
  }

  // The disks of the index, which must pass the catalog's check.
  std::vector<Disk> Catalogued() {
    // EXPECT and not ASSERT here, since gtest's ASSERT macros return without a value and this
    // method has one to return.
    std::vector<std::string> findings;
    EXPECT_TRUE(CheckCatalog(store_, {}, findings));
    EXPECT_EQ(findings, std::vector<std::string>{});
    std::vector<DiskEntry> entries;
    EXPECT_TRUE(store_.ReadDiskEntries(entries));
    std::vector<Disk> out;
    // What is the same for all imported disks is checked here, so callers compare just names, file
    // counts and bytes, in the order of the index.
    for (const auto& e : entries) {
      EXPECT_EQ(e.Genre, kLogGenre);
      EXPECT_EQ(e.Date, kToday);
      EXPECT_EQ(e.DirCount, 0);
      EXPECT_EQ(e.FreeBytes, 0);
      out.push_back({e.Name, e.FileCount, e.TotalBytes});
    }
    return out;
  }

  // Must stay above store_: members are initialised in the order they are declared, and store_
  // takes its path from this folder.
  TempDir tmp_;
  sfs::path data_;
  // Spells the path out from tmp_ because data_ is still empty at this point; SetUp fills it
  // later.
  CatalogStore store_{(tmp_.path() / "data").string()};
};

TEST_F(LogImportTest, AListingBecomesADiskWithTheRecordsOfTheLayout) {
  LogWriter log;
  log.Forum("ＦＯＲＵＭ").Heading(3).Header();
  log.File(12, "TOOL.LZH", 34567, "便利なツール");
  log.File(1234, "ツール.LZH", 99, "四桁", "96/01/02", "XYZ00001");  // ID in column 7
  log.File(7, "A.TXT", 0, "");                                        // ID in column 4
  log.File(8, "C.LZH", 5, "速い, 安い");  // a comma ends the item, and so the description
  LogImportReport r = Import(log.bytes());
  EXPECT_TRUE(r.complete());
  // Forum, heading and header are three lines and the files four. The comma in the last
  // description ends an item but adds no line.
  EXPECT_EQ(r.lines, 7u);
  EXPECT_EQ(r.libraries, 1);
  EXPECT_EQ(r.files, 4u);

  const std::string disk = "FORUM(LIB 3)";
  // The title is the description, two blanks and the file's number in angle brackets. The lengths
  // count characters, not bytes: ツール.LZH with its two blanks fills the 12 bytes of the name but
  // counts 9, and 四桁  <1234> counts 10 in 12 bytes.
  EXPECT_EQ(ReadBytes(data_ / disk / "file.dat"),
            FileRecordBytes("TOOL.LZH    ", 12, Cp("便利なツール  <12>"), 12, "97/05/12", 0, 34567) +
                FileRecordBytes(Cp("ツール.LZH  "), 9, Cp("四桁  <1234>"), 10, "96/01/02", 0, 99) +
                FileRecordBytes("A.TXT       ", 12, "  <7>", 5, "97/05/12", 0, 0) +
                FileRecordBytes("C.LZH       ", 12, Cp("速い  <8>"), 7, "97/05/12", 0, 5));
  // The folder has this one directory record although the index counts no directories, which is
  // why Catalogued expects a DirCount of 0.
  EXPECT_EQ(ReadBytes(data_ / disk / "dir.dat"), DirRecordBytes("Nif:", 4, 4, 0));
  // The total is the sum of the sizes in the file lines, 34671 here, to which A.TXT adds 0.
  EXPECT_EQ(ReadBytes(data_ / "filebase.dat"),
            IndexEntryBytes(disk, 0, 4, 34567 + 99 + 5, 0, Cp("Niftyライブラリ"), kToday));
}

// The log is a function so that its bytes are built when the case runs and dropped after it, not
// kept for the whole table from program start.
struct LogCase {
  const char* what;
  std::function<std::string()> log;
  std::vector<Disk> disks;
  std::vector<Skip> skipped = {};
  // The file lines without a name, which the report counts apart and which add neither a file nor
  // bytes to the disk.
  std::uint64_t cut = 0;
};

// Libraries 3 and 12 of one forum, each with one file.
std::string TwoLibraries(LogWriter log = LogWriter()) {
  // The writer comes in by value, so a caller can choose the line end; the first library is named
  // by its heading, the second by the number typed at the prompt.
  log.Forum("ＦＯＲＵＭ").Heading(3).Header().File(1, "A.LZH", 10);
  log.Typed(12).Prompt().Header().File(1, "B.LZH", 20);
  return log.bytes();
}

std::string Lines(int n) {
  LogWriter log("\n");
  log.Forum("BIG").Heading(1).Header();
  // The remainder keeps the file number within four digits while the names stay distinct. With 1
  // byte per file, the disk's total equals its file count.
  for (int i = 1; i <= n; ++i) log.File(i % 10000, "F" + std::to_string(i), 1);
  return log.bytes();
}

// Stays below kTaken, kTooMany and kForbidden: the table copies them while the program starts, and
// within one source file such objects are initialised in the order they are written. Empty braces
// in a case stand for no skipped library where a cut count follows.
const LogCase kCases[] = {
    {"two libraries of one forum, by heading and by number", [] { return TwoLibraries(); },
     {{"FORUM(LIB 3)", 1, 10}, {"FORUM(LIB 12)", 1, 20}}},
    {"lines end in LF", [] { return TwoLibraries(LogWriter("\n")); },
     {{"FORUM(LIB 3)", 1, 10}, {"FORUM(LIB 12)", 1, 20}}},
    {"no final line end",
     [] {
       // Takes off the final CR LF, so the last file line is complete only once Finish says that
       // the log has ended.
       std::string s = TwoLibraries();
       return s.substr(0, s.size() - 2);
     },
     {{"FORUM(LIB 3)", 1, 10}, {"FORUM(LIB 12)", 1, 20}}},
    {"the menu line names the library and its next item is skipped",
     [] {
       // The first header is the item that the menu line makes the reader pass over; the second
       // one opens the listing. With a single header, file A would belong to no listing.
       LogWriter log;
       log.Forum("F").Typed(5).Menu().Header().Header().File(1, "A", 1);
       return log.bytes();
     },
     {{"F(LIB 5)", 1, 1}}},
    {"the menu line in a known library skips its next item",
     [] {
       LogWriter log;
       log.Forum("F").Heading(2).Menu().Header().Header().File(1, "A", 1);
       return log.bytes();
     },
     {{"F(LIB 2)", 1, 1}}},
    {"a file line before any listing header is ignored",
     [] {
       // The first EARLY comes before any heading and the second after a heading but before its
       // header, so neither counts and the disk has the 7 bytes of IN alone.
       LogWriter log;
       log.Forum("F").File(1, "EARLY", 5).Heading(1).File(2, "EARLY", 5).Header().File(3, "IN", 7);
       return log.bytes();
     },
     {{"F(LIB 1)", 1, 7}}},
    {"a heading before any forum line is ignored",
     [] {
       // Without a forum the library has no name, so it is neither made nor reported as skipped.
       LogWriter log;
       log.Heading(1).Header().File(1, "A", 1);
       return log.bytes();
     },
     {}},
    {"lines after a heading belong to no listing until its header",
     [] {
       // The second heading closes the first listing at once, so B is not added to library 1;
       // library 2 is not made, as its header never comes.
       LogWriter log;
       log.Forum("F").Heading(1).Header().File(1, "A", 1).Heading(2).File(2, "B", 2);
       return log.bytes();
     },
     {{"F(LIB 1)", 1, 1}}},
    {"an empty listing is a disk without files",
     [] {
       LogWriter log;
       log.Forum("F").Heading(1).Header().Heading(2).Header().File(1, "A", 1);
       return log.bytes();
     },
     {{"F(LIB 1)", 0, 0}, {"F(LIB 2)", 1, 1}}},
    {"a forum named ＜メ─＞: the ＞ inside メ─ is no character of its own",
     [] {
       // In code page 932 the name is the bytes 83 81 84 9F, and its middle two, 81 84, are the
       // code of ＞. A search by bytes would end the name there. The disk's name has メ in half
       // width, while ─ stays as it is.
       LogWriter log;
       log.Forum("メ─").Heading(1).Header().File(1, "A", 1);
       return log.bytes();
     },
     {{"ﾒ─(LIB 1)", 1, 1}}},
    {"a comma ends an item: what follows is judged as an item of its own",
     [] {
       // The text after the comma has the shape of a file line of size 2 with no name, so it
       // counts as cut. The total stays at 1 + 3 = 4.
       LogWriter log;
       log.Forum("F").Heading(1).Header().File(1, "A", 1, "一つ目, 4  ABC12345 97/05/12       2").File(2, "B", 3);
       return log.bytes();
     },
     {{"F(LIB 1)", 2, 4}},
     {},
     1},
    {"binary noise and NUL between the lines",
     [] {
       LogWriter log;
       log.Forum("F").Heading(1).Header().File(1, "A", 1);
       // The length 9 is given because the literal holds NULs; without it the string would end
       // before its first byte.
       log.Raw(std::string("\0\x81\xff\x82,\r\x00\x9f\n", 9)).Raw(std::string(300, '\0') + "\n");
       log.File(2, "B", 2);
       return log.bytes();
     },
     {{"F(LIB 1)", 2, 3}}},
    {"a listing cut inside a name, inside the size and inside the ID",
     [] {
       LogWriter log;
       log.Forum("F").Heading(1).Header().File(1, "WHOLE", 1);
       // The whole line would be a file of 2 bytes. Cut in its name it still counts, giving 1 + 2
       // = 3 bytes; cut in its size it is the one cut line; cut in its ID it is counted nowhere,
       // not even as cut.
       std::string line = LogWriter::FileLineBytes(2, "ABC12345", "97/05/12", 2, "CUT.LZH", "");
       log.Raw(line.substr(0, 40) + "\r\n");  // inside the name: kept
       log.Raw(line.substr(0, 26) + "\r\n");  // inside the size: no name
       log.Raw(line.substr(0, 15));           // inside the ID: no file line
       return log.bytes();
     },
     {{"F(LIB 1)", 2, 3}},
     {},
     1},
    {"the same library twice: the second is skipped",
     [] {
       // B is not merged into the first disk, which keeps 1 file and 1 byte, and the library after
       // the refused one is still made.
       LogWriter log;
       log.Forum("F").Heading(1).Header().File(1, "A", 1).Heading(1).Header().File(1, "B", 2);
       log.Heading(2).Header().File(1, "C", 3);
       return log.bytes();
     },
     {{"F(LIB 1)", 1, 1}, {"F(LIB 2)", 1, 3}},
     {{"F(LIB 1)", kTaken}}},
    {"a name no folder can take is skipped, the rest go on",
     [] {
       // The full-width slash becomes a plain / in the disk's name, and it is that name which the
       // rule on forbidden characters refuses.
       LogWriter log;
       log.Forum("Ａ／Ｂ").Heading(1).Header().File(1, "A", 1).Forum("C").Heading(1).Header().File(1, "B", 2);
       return log.bytes();
     },
     {{"C(LIB 1)", 1, 2}},
     {{"A/B(LIB 1)", kForbidden}}},
    {"more than 2,147,483,647 bytes are recorded as that",
     [] {
       LogWriter log;
       log.Forum("F").Heading(1).Header();
       // 300 files of 9,999,999 bytes are 2,999,999,700, well past the 2,147,483,647 that the
       // total is held to; 215 of them would already pass it.
       for (int i = 1; i <= 300; ++i) log.File(i, "F" + std::to_string(i), 9999999);
       return log.bytes();
     },
     {{"F(LIB 1)", 300, 2147483647}}},
    {"32,767 file lines make a disk", [] { return Lines(32767); }, {{"BIG(LIB 1)", 32767, 32767}}},
    {"32,768 file lines are refused whole", [] { return Lines(32768); }, {}, {{"BIG(LIB 1)", kTooMany}}},
};

TEST_F(LogImportTest, AwkwardLogs) {
  for (const LogCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir.path() / "filebase.dat", "");
    // From here Import and Catalogued use this case's folder, so a name made by one case is not
    // taken in the next.
    store_ = CatalogStore(dir.str());
    const std::string log = c.log();
    LogImportReport r = Import(log);
    EXPECT_EQ(Disks(r), c.disks);
    EXPECT_EQ(Skips(r), c.skipped);
    EXPECT_EQ(r.cut_lines, c.cut);
    // A skipped library makes the import incomplete; cut file lines alone do not, as the cases
    // with a cut count and no skip show.
    EXPECT_EQ(r.complete(), c.skipped.empty());
    EXPECT_EQ(Catalogued(), c.disks);
    // A dry run says the same into an empty catalog and writes nothing.
    TempDir dry;
    // The dry run needs a catalog of its own: in the first one the disks just made would be
    // refused as taken.
    WriteBytes(dry.path() / "filebase.dat", "");
    store_ = CatalogStore(dry.str());
    const auto before = Snapshot(dry.path());
    LogImportReport d = Import(log, /*dry_run=*/true);
    EXPECT_EQ(Disks(d), c.disks);
    EXPECT_EQ(Skips(d), c.skipped);
    EXPECT_EQ(Snapshot(dry.path()), before);
  }
}

TEST_F(LogImportTest, ItemsOver64KiBAreJudgedOnTheirFirst64KiB) {
  LogWriter log("\n");
  log.Forum("F").Heading(1).Header();
  log.File(1, "LONG", 5, std::string(64u << 20, 'x'));  // a 64 MB line
  // Read in full this would be a forum line and end the listing. Judged on its first part it has
  // no closing ＞, so NEXT still falls into F(LIB 1) and the total is 5 + 6 = 11.
  log.Raw(Cp("＜G") + std::string(kMaxLogItem, 'y') + Cp("＞    ") + "\n");  // its ＞ is past the limit
  log.File(2, "NEXT", 6);
  // Blocks of 1 MiB, so the long description runs across some 64 of them and the limit must hold
  // from block to block.
  LogImportReport r = Import(log.bytes(), false, 1 << 20);
  EXPECT_EQ(Disks(r), (std::vector<Disk>{{"F(LIB 1)", 2, 11}}));

  FileRecordReader files;
  ASSERT_TRUE(files.Open(store_, "F(LIB 1)"));
  FileRecord rec;
  ASSERT_TRUE(files.Read(1, rec));
  // The length is held to the largest number a record can store. It goes far beyond the text kept,
  // which fills the field with x and leaves no room for the file's number.
  EXPECT_EQ(rec.TitleLen, kMaxRecordNumber);
  EXPECT_EQ(rec.Title, std::string(kTitleField, 'x'));
  ASSERT_TRUE(files.Read(2, rec));
  EXPECT_EQ(rec.Title, "説明  <2>");
}

// What a reader hands its sink, as text.
class Recorder : public LogSink {
 public:
  void StartLibrary(const std::string& name) override { events += "L" + name + "\n"; }
  void FileLine(const LogFileLine& line) override {
    char bytes[kFileRecordSize];
    // Encoding the record brings its fields into the comparison, so two event strings are equal
    // only if the records agree byte for byte.
    ASSERT_TRUE(EncodeFileRecord(LogRecord(line), bytes));
    events += "F" + std::string(bytes, sizeof bytes) + "\n";
  }
  std::string events;
};

// The columns of one file line, as the reader hands them over.
class Columns : public LogSink {
 public:
  void StartLibrary(const std::string&) override {}
  void FileLine(const LogFileLine& line) override {
    seen.push_back(std::string(line.number) + "|" + std::to_string(line.size) + "|" + std::string(line.name) + "|" +
                   std::string(line.description));
  }
  std::vector<std::string> seen;
};

TEST(LogColumns, AreBytesAndNeverSplitADoubleByteCharacter) {
  const std::string tsu = Cp("ツ"), desc = Cp("説明");
  // With a one-digit number the ID is at byte 3 and the name at byte 36.
  const std::string head = "1  ABC12345 97/05/12    1234    15  ";
  // The size takes bytes 21 to 27 and the name bytes 36 to 47. A ツ that starts on byte 47 is kept
  // whole, making the name 13 bytes long; one that starts on byte 35 covers byte 36 too, so the
  // name begins at 37 and is 11 bytes.
  struct Case {
    const char* what;
    std::string line;
    std::string seen;  // number|size|name|description
  } cases[] = {
      {"an 8.3 name and its description", head + "TOOL.LZH     " + desc, "1|1234|TOOL.LZH    |" + desc},
      {"a double-byte name is counted in bytes", head + tsu + tsu + ".LZH    " + " " + desc,
       "1|1234|" + tsu + tsu + ".LZH    |" + desc},
      {"a character on the last name column stays whole", head + "ABCDEFGHIJK" + tsu + desc,
       "1|1234|ABCDEFGHIJK" + tsu + "|" + desc},
      {"a character across the first name column is not the name's",
       "1  ABC12345 97/05/12    1234       " + tsu + "NAME.LZH    " + desc, "1|1234|NAME.LZH   |" + desc},
      // The size is the number at the start of its seven columns, after blanks.
      {"a size of seven digits", "1  ABC12345 97/05/12 9876543    15  A.LZH       ", "1|9876543|A.LZH       |"},
      {"a size that a blank ends", "1  ABC12345 97/05/12   12 34    15  A.LZH       ", "1|12|A.LZH       |"},
      {"a size column of blanks", "1  ABC12345 97/05/12            15  A.LZH       ", "1|0|A.LZH       |"},
      {"a size column that starts with a letter", "1  ABC12345 97/05/12 x123456    15  A.LZH       ",
       "1|0|A.LZH       |"},
      {"a size of digits up to a double-byte character", "1  ABC12345 97/05/12  4321" + tsu + "    15  A.LZH       ",
       "1|4321|A.LZH       |"},
      {"a line cut inside its size column", "1  ABC12345 97/05/12  56", "1|56||"},
  };
  // The cases built on `head` rely on the name starting at byte 36; a slip in the literal is
  // caught here and not as a puzzling mismatch below.
  ASSERT_EQ(head.size(), 36u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Columns sink;
    LogReader reader(sink);
    LogWriter log;
    // The line goes in raw, since its columns are laid out by hand; the three lines before it open
    // the listing without which it would be ignored.
    log.Forum("F").Heading(1).Header().Raw(c.line + "\r\n");
    reader.Feed(log.bytes());
    reader.End();
    EXPECT_EQ(sink.seen, std::vector<std::string>{c.seen});
  }
}

// A file line's record straight from its code page 932 must be the bytes
// of the road through UTF-8, for texts that do not come back as they were
// too (those take that road).
TEST(LogRecordBytes, AreThoseOfTheRecordThroughUtf8) {
  const std::string desc = Cp("便利なツール");
  // 159 single bytes leave one byte of the field, too few for 説, so the title must end before the
  // character and not in its middle.
  const std::string long_desc = std::string(159, 'd') + Cp("説") + "tail";  // 説 across byte 160
  const std::string huge_desc = std::string(70000, 'x');
  struct Case {
    const char* what;
    std::string name, description, number = "  12";
    bool through_utf8 = false;  // the bytes differ from the line's
  } cases[] = {
      {"an 8.3 name and a description", "TOOL.LZH    ", desc},
      {"a name cut short of its 12 columns", "AB", desc},
      {"a double-byte character on the last column", "ABCDEFGHIJK" + Cp("ツ"), desc},
      {"half-width kana", "\xc3\xde\xb0\xc0.LZH    ", "\xb6\xc5"},
      {"a description past the title field", "LONG.LZH    ", long_desc},
      {"a description past what TitleLen counts", "HUGE.LZH    ", huge_desc},
      {"an NEC-selected IBM code in the name", "\xed\x40.LZH      ", desc, "  12", true},
      {"an NEC row 13 code in the description", "A.LZH       ", "\x87\x90" + desc, "  12", true},
      {"an unassigned pair", "A.LZH       ", "x\x85\x40y", "  12", true},
      {"a lead byte at the item's end", "A.LZH       ", desc + "\x81"},
      {"bytes the code page does not use", "A.LZH       ", "\x80\xa0\xfd", "  12", true},
      {"a number with a double-byte character", "A.LZH       ", desc, Cp("１"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogFileLine line{c.number, "97/05/12", 1234567, c.name, c.description};
    // `expected` is made by way of LogRecord and its UTF-8 text, `got` by EncodeLogRecord from the
    // line itself; both must succeed before the bytes are compared.
    char expected[kFileRecordSize], got[kFileRecordSize];
    ASSERT_TRUE(EncodeFileRecord(LogRecord(line), expected));
    ASSERT_TRUE(EncodeLogRecord(line, got));
    EXPECT_EQ(std::string(got, sizeof got), std::string(expected, sizeof expected));
    // The line's own bytes, copied: what the record holds unless it went
    // through UTF-8.
    const std::string name = c.name.size() < 12 ? c.name + std::string(12 - c.name.size(), ' ') : c.name;
    // The description is cut to the field before the number is added and the result is cut again,
    // both times without splitting a character. A description that fills the field therefore
    // pushes the number out.
    const std::string title =
        std::string(text::Cp932Prefix(std::string(text::Cp932Prefix(c.description, kTitleField)) + "  <" + c.number + ">",
                                      kTitleField));
    // The title starts at byte 152 of the record. Comparing name and title with the line's own
    // bytes shows whether a case really is one whose text changes on the way through UTF-8, as its
    // flag claims.
    const bool as_is = std::string_view(got, name.size()) == name && std::string_view(got + 152, title.size()) == title;
    EXPECT_EQ(!as_is, c.through_utf8);
  }
}

TEST_F(LogImportTest, BlocksSplitAtEveryByteGiveTheSameLibrariesAndRecords) {
  LogWriter log;
  log.Forum("メ─").Heading(1).Header().File(12, "ツール.LZH", 1, "説明, 次");
  // The "1" is the item that the menu line has skipped, so the header after it counts. The log
  // ends inside a file's ID and without a line end, which puts End to work too.
  log.Raw("   ").Typed(12).Menu().Line("1").Header().File(1234, "B.LZH", 2, "長い説明").Raw("  7  AB");
  const std::string& bytes = log.bytes();
  Recorder whole;
  LogReader one(whole);
  one.Feed(bytes);
  one.End();
  // Makes sure that at least one file line was read; otherwise the comparisons below could hold
  // between two empty results.
  ASSERT_NE(whole.events.find("F"), std::string::npos);
  // Both ends are included, so the first and the last pass also feed an empty block.
  for (std::size_t k = 0; k <= bytes.size(); ++k) {
    SCOPED_TRACE(k);
    Recorder split;
    LogReader two(split);
    two.Feed(std::string_view(bytes).substr(0, k));
    two.Feed(std::string_view(bytes).substr(k));
    two.End();
    ASSERT_EQ(split.events, whole.events);
    ASSERT_EQ(two.lines(), one.lines());
  }
  // Fed a byte at a time, the import leaves the catalog a single block leaves.
  Import(bytes, false, 1);
  TempDir other;
  WriteBytes(other.path() / "filebase.dat", "");
  // Taken before store_ moves to the other folder; data_ still names the catalog that the import
  // by single bytes filled.
  const auto by_byte = Snapshot(data_);
  store_ = CatalogStore(other.str());
  Import(bytes, false, bytes.size());
  EXPECT_EQ(Snapshot(other.path()), by_byte);
}

TEST_F(LogImportTest, ALogThatCannotBeReadIsRefusedWithoutWaiting) {
  const std::string fifo = (tmp_.path() / "pipe.log").string();
  // Nothing ever writes to this pipe, so a plain open for reading would wait forever and the test
  // would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    StoreError kind;
  } cases[] = {{(tmp_.path() / "missing.log").string(), StoreError::NotFound},
               {fifo, StoreError::Io},
               {tmp_.str(), StoreError::Io}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A new import for each path, because a refused log leaves its import stopped.
    LogImport import(store_, {false, kToday});
    Status s = ImportLogFile(c.path, import);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_NE(s.error.find(c.path), std::string::npos);
    EXPECT_TRUE(import.stopped());
  }
  // The same call on an ordinary file succeeds, and its two disks are added to the catalog that
  // the refused logs were aimed at.
  WriteBytes(tmp_.path() / "two.log", TwoLibraries());
  LogImport import(store_, {false, kToday});
  ASSERT_TRUE(ImportLogFile((tmp_.path() / "two.log").string(), import));
  EXPECT_EQ(Disks(import.report()), (std::vector<Disk>{{"FORUM(LIB 3)", 1, 10}, {"FORUM(LIB 12)", 1, 20}}));
}

// A log file longer than the blocks it is read in, cut wherever they end,
// gives what the same bytes give fed whole.
TEST_F(LogImportTest, ALogFileOfSeveralBlocksReadsAsItsBytesDo) {
  const std::string bytes = Lines(32000);  // about 2 MB, yet fewer files than a disk holds
  // 3u << 19 is 1,572,864 bytes; the check keeps the log long should the lines of LogWriter ever
  // get shorter.
  ASSERT_GT(bytes.size(), 3u << 19);
  WriteBytes(tmp_.path() / "big.log", bytes);
  // Both imports are dry runs on the same store. If the first one wrote its disk, the second would
  // find the name taken and the reports would differ.
  LogImport from_file(store_, {true, kToday});
  ASSERT_TRUE(ImportLogFile((tmp_.path() / "big.log").string(), from_file));
  LogImport whole(store_, {true, kToday});
  whole.Feed(bytes);
  whole.Finish();
  EXPECT_EQ(Disks(from_file.report()), Disks(whole.report()));
  EXPECT_EQ(from_file.report().lines, whole.report().lines);
  EXPECT_EQ(from_file.report().files, 32000u);
}

TEST_F(LogImportTest, TheReportNamesEverySkippedLibraryAndTheFailure) {
  // Filled in by hand, with no import behind it, so the text is tested for states that are awkward
  // to bring about together.
  LogImportReport r;
  r.lines = 120;
  r.libraries = 3;
  r.disks = {{"F(LIB 1)", 2, 30}};
  r.files = 2;
  r.cut_lines = 1;
  r.skipped = {{"F(LIB 1)", kTaken}, {"G(LIB 2)", kTooMany}};
  r.stopped = true;
  r.stop_error = "F(LIB 3)/file.dat: ディスクに書き出せません";
  const std::string t = LogImportReportText(r);
  // The parts are looked for one by one, so their order and the words between them are free to
  // change.
  for (std::string part : {"120 行", "3 個のライブラリ", "1 枚のディスク", "2 個のファイル", "空のファイル行 1 行",
                           "F(LIB 1): 同じタイトル名は使えません", "G(LIB 2): ファイルの数が 32767",
                           "中止しました", "ディスクに書き出せません"}) {
    EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
  }
  // A report of an import that was not stopped must not speak of stopping at all.
  EXPECT_EQ(LogImportReportText(LogImportReport{}).find("中止"), std::string::npos);
}

// Two libraries, so that a cut can fall between them.
const std::string& FaultLog() {
  static const std::string log = TwoLibraries();
  return log;
}

TEST_F(LogImportTest, AFailedWriteStopsTheImportAndKeepsTheDisksMade) {
  bool saw_first_only = false;
  // Each pass lets the import fail one file operation later than the last, on a fresh catalog,
  // until n lies past its final operation and the plan no longer fires.
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    TempDir dir;
    WriteBytes(dir.path() / "filebase.dat", "");
    store_ = CatalogStore(dir.str());
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Fail});
    LogImportReport r = Import(FaultLog());
    const bool fired = ops::FaultFired();
    // Cleared before the recovery and the check, which are to run without a planned failure.
    ops::ClearFaultPlan();
    if (!fired) {
      EXPECT_TRUE(r.complete());
      EXPECT_EQ(r.disks.size(), 2u);
      break;
    }
    // A step that fails after a change is done (its journal cannot be
    // removed) does not undo it; any other stops the import and says why.
    EXPECT_EQ(r.stop_error.empty(), !r.stopped);
    EXPECT_GT(r.lines, 0u);  // the lines read before it stopped
    EXPECT_TRUE(r.stopped || r.complete());
    RecoveryReport rec;
    ASSERT_TRUE(RecoverCatalog(store_, rec));
    // What the report says was made is in the catalog, whole; the library
    // being installed when the step failed is there too only if its
    // journal let the recovery finish it.
    std::vector<Disk> made = Catalogued();
    const std::vector<Disk> said = Disks(r);
    // Has to be an ASSERT: the std::equal below reads as many elements of `made` as `said` has,
    // and would run past the end of a shorter list.
    ASSERT_GE(made.size(), said.size());
    EXPECT_LE(made.size(), said.size() + 1);
    EXPECT_TRUE(std::equal(said.begin(), said.end(), made.begin()));
    // Notes that some failure fell between the two libraries. Without such a pass the loop would
    // not have shown that disks already made are kept.
    saw_first_only = saw_first_only || made.size() == 1;
    // Ends the test if the plan should fire at every n, where the loop would otherwise never stop.
    ASSERT_LT(n, 400);
  }
  EXPECT_TRUE(saw_first_only);
}

TEST_F(LogImportTest, AKilledImportLeavesWholeDisksAndRunsAgainToTheEnd) {
  const std::vector<Disk> all = {{"FORUM(LIB 3)", 1, 10}, {"FORUM(LIB 12)", 1, 20}};
  // Starts at 1, since the child is ended right after its nth operation and not in place of it.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    TempDir dir;
    WriteBytes(dir.path() / "filebase.dat", "");
    store_ = CatalogStore(dir.str());
    // The import runs in the forked child, so its report is lost with it; what reaches this
    // process is the exit code and the files. The fault plan is set in the child too, so there is
    // none to clear here.
    const int code = ExitCodeKilledAt(n, [&] { return Import(FaultLog()).complete(); });
    ASSERT_NE(code, -1);
    RecoveryReport rec;
    ASSERT_TRUE(RecoverCatalog(store_, rec));
    std::vector<Disk> made = Catalogued();
    // The child got to its end before n operations were done: the import must have been complete,
    // and the loop is finished.
    if (code != ops::kFaultExitCode) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(made, all);
      break;
    }
    // Run again: what was made is refused as taken, the rest is added.
    LogImportReport again = Import(FaultLog());
    EXPECT_EQ(again.skipped.size(), made.size());
    // Together the two runs account for both libraries, with none lost and none made twice.
    EXPECT_EQ(again.disks.size() + made.size(), all.size());
    std::vector<Disk> now = Catalogued();
    // Compared without regard to order. The expected list needs sorting as well, because by name
    // FORUM(LIB 12) comes before FORUM(LIB 3).
    std::sort(now.begin(), now.end(), [](const Disk& a, const Disk& b) { return a.name < b.name; });
    std::vector<Disk> want = all;
    std::sort(want.begin(), want.end(), [](const Disk& a, const Disk& b) { return a.name < b.name; });
    EXPECT_EQ(now, want);
    ASSERT_LT(n, 400);
  }
}

}  // namespace
}  // namespace vu::catalog
