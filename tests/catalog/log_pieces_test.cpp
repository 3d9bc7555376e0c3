// A log read in pieces side by side: whatever the pieces' size and the
// threads', one reader taking the pieces in order hands its sink what it
// hands over reading the log whole; a sink taking runs by their counts
// sees the same counts; and an import read in pieces makes the catalog,
// the report and, where a failure stops it, the count of lines read that
// reading in blocks gives.
#include "catalog/log_pieces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "catalog/log_import.h"
#include "catalog/store_ops.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/log_writer.h"

namespace vu::catalog {
namespace {

using namespace fixture;

constexpr const char* kToday = "2024/01/02";

// What a reader hands its sink, as text; with `by_counts`, runs are taken
// by their counts, which are summed instead.
class Events : public LogSink {
 public:
  explicit Events(bool by_counts = false) : by_counts_(by_counts) {}
  void StartLibrary(const std::string& name) override { text += "L" + name + "\n"; }
  void FileLine(const LogFileLine& line) override {
    text += "F" + std::string(line.number) + "|" + std::string(line.date) + "|" + std::to_string(line.size) + "|" +
            std::string(line.name) + "|" + std::string(line.description) + "\n";
    Count(line);
  }
  bool FileLines(const LogRunCounts& c) override {
    if (!by_counts_) return false;
    counts.named += c.named;
    counts.blank += c.blank;
    counts.named_bytes += c.named_bytes;
    return true;
  }
  void Count(const LogFileLine& line) {
    if (NameIsBlank(line)) {
      ++counts.blank;
    } else {
      ++counts.named;
      counts.named_bytes += static_cast<std::uint64_t>(line.size);
    }
  }
  std::string text;
  LogRunCounts counts;

 private:
  bool by_counts_;
};

struct Read {
  std::string text;
  std::uint64_t lines = 0;
  LogRunCounts counts;
};

Read Whole(std::string_view log) {
  Events events;
  LogReader reader(events);
  reader.Feed(log);
  reader.End();
  return {events.text, reader.lines(), events.counts};
}

Read InPieces(std::string_view log, std::size_t piece, unsigned threads, bool by_counts = false) {
  Events events(by_counts);
  LogReader reader(events);
  auto read_at = [log](std::uint64_t offset, char* buffer, std::size_t size) -> long {
    if (offset >= log.size()) return 0;
    const std::size_t n = std::min(size, log.size() - offset);
    std::memcpy(buffer, log.data() + offset, n);
    return static_cast<long>(n);
  };
  const int e = ReadLogPieces(log.size(), read_at, {piece, threads}, [&](const LogItems& items) {
    EXPECT_EQ(reader.TakeUntil(items, [] { return false; }), static_cast<std::uint64_t>(-1));
    return true;
  });
  EXPECT_EQ(e, 0);
  reader.End();
  return {events.text, reader.lines(), events.counts};
}

// Every rule, with the state a piece cannot see from its own lines: the
// forum, the library typed or headed, the menu line whose next item is
// skipped, lines ended by CR LF, LF and commas, a name of blanks, noise,
// and a last line without its end.
std::string EveryRule() {
  LogWriter log;
  log.Forum("メ─").Heading(1).Header().File(12, "ツール.LZH", 1, "説明, 次");
  log.Raw("   ").Typed(12).Menu().Line("1").Header().File(1234, "B.LZH", 2, "長い説明");
  log.File(5, "", 7, "名前なし").Raw(std::string("\0\x81\xff,\r\n", 6));
  log.Heading(2).Menu().Header().Header().File(3, "C.LZH", 30);
  log.Typed(4).Prompt().Header().File(4, "D.LZH", 40, "a, b, c").Raw("\n\n,,\r\n");
  log.Forum("G").Typed(7).Menu().File(1, "SKIPPED", 1).Header().File(2, "E.LZH", 50);
  log.Raw("  7  ABC12345 97/05/12      60    15  LAST.LZH");
  return log.bytes();
}

TEST(LogPieces, CutAnywhereGiveTheReaderWhatTheWholeLogGives) {
  const std::string log = EveryRule();
  const Read whole = Whole(log);
  ASSERT_NE(whole.text.find("LG(LIB 7)"), std::string::npos);
  ASSERT_EQ(whole.text.find("SKIPPED"), std::string::npos);
  ASSERT_NE(whole.text.find("LAST.LZH"), std::string::npos);
  ASSERT_GT(whole.counts.blank, 0u);
  // Pieces of one byte begin at every line start; larger ones group the
  // lines every other way that matters.
  for (std::size_t piece = 1; piece <= log.size() + 1; piece += piece < 40 ? 1 : 13) {
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::to_string(piece) + " bytes, " + std::to_string(threads) + " threads");
      const Read read = InPieces(log, piece, threads);
      ASSERT_EQ(read.text, whole.text);
      ASSERT_EQ(read.lines, whole.lines);
      // Runs taken by their counts count what the lines one by one count.
      const Read counted = InPieces(log, piece, threads, /*by_counts=*/true);
      ASSERT_EQ(counted.counts.named, whole.counts.named);
      ASSERT_EQ(counted.counts.blank, whole.counts.blank);
      ASSERT_EQ(counted.counts.named_bytes, whole.counts.named_bytes);
    }
  }
}

// Lines longer than a piece, and items longer than the reader judges, run
// on past their piece's end into others that then hold no line start.
TEST(LogPieces, LinesLongerThanPiecesAreReadByThePieceTheyStartIn) {
  LogWriter log("\n");
  log.Forum("F").Heading(1).Header();
  log.File(1, "LONG", 5, std::string(kMaxLogItem + 300, 'x') + ", " + std::string(5000, 'y'));
  log.File(2, "NEXT", 6).Raw(std::string(3 * kMaxLogItem, 'z') + "\n");
  log.File(3, "LAST", 7).Raw(std::string(kMaxLogItem + 5, 'w'));
  const std::string& bytes = log.bytes();
  const Read whole = Whole(bytes);
  for (std::size_t piece : {std::size_t{100}, std::size_t{4096}, kMaxLogItem - 1, kMaxLogItem + 7, bytes.size() / 2}) {
    SCOPED_TRACE(piece);
    const Read read = InPieces(bytes, piece, 4);
    EXPECT_EQ(read.text, whole.text);
    EXPECT_EQ(read.lines, whole.lines);
  }
}

class LogPiecesImport : public ::testing::Test {
 protected:
  // The log imported from its file, in pieces of `piece` bytes or (0) in
  // blocks, into a catalog of its own, with what the catalog then holds.
  struct Result {
    LogImportReport report;
    std::map<std::string, std::string> files;
  };
  Result Import(const std::string& log, std::size_t piece, bool dry_run = false) {
    const std::string path = (tmp_.path() / "nifty.log").string();
    WriteBytes(path, log);
    TempDir data;
    WriteBytes(data.path() / "filebase.dat", "");
    CatalogStore store(data.str());
    LogImport import(store, {dry_run, kToday});
    LogPieceOptions options{piece ? piece : log.size() + 1, 3};
    (void)ImportLogFile(path, import, options);
    return {import.report(), Snapshot(data.path())};
  }

  // Temporary folders are named by the process and a count of its own,
  // which a journal's sum covers.
  static std::string Untemp(const std::string& s) {
    static const std::regex temp(";new;[0-9]+-[0-9]+;"), sum("\nsum [0-9a-f]+\n");
    return std::regex_replace(std::regex_replace(s, temp, ";new;;"), sum, "\nsum\n");
  }
  static std::map<std::string, std::string> Untemp(const std::map<std::string, std::string>& files) {
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : files) out[Untemp(name)] = Untemp(bytes);
    return out;
  }

  // Everything a report says, as text.
  static std::string Said(const LogImportReport& r) {
    std::string t = std::to_string(r.lines) + " lines, " + std::to_string(r.libraries) + " libraries, " +
                    std::to_string(r.files) + " files, " + std::to_string(r.cut_lines) + " cut\n";
    for (const auto& d : r.disks) t += "disk " + d.name + " " + std::to_string(d.files) + " " + std::to_string(d.bytes) + "\n";
    for (const auto& k : r.skipped) t += "skipped " + k.name + ": " + k.reason + "\n";
    if (r.stopped) t += "stopped: " + Untemp(r.stop_error) + "\n";
    return t;
  }

  static void ExpectSame(const Result& a, const Result& b) {
    EXPECT_EQ(Untemp(a.files), Untemp(b.files));
    EXPECT_EQ(Said(a.report), Said(b.report));
  }

  TempDir tmp_;
};

// Libraries of many lines, one taken twice (skipped), one past a disk's
// files (skipped once the 32,768th line comes), names of blanks.
std::string Libraries() {
  LogWriter log;
  log.Forum("ＦＯＲＵＭ");
  for (int lib = 1; lib <= 4; ++lib) {
    log.Heading(lib).Header();
    for (int i = 1; i <= 300; ++i) log.File(i, i % 50 == 0 ? "" : "F" + std::to_string(i), i * 7);
    log.Line("talk between the listings, with, commas");
  }
  log.Heading(2).Header().File(1, "AGAIN", 1);
  log.Heading(9).Header();
  for (int i = 1; i <= 32769; ++i) log.File(i % 10000, i == 5 ? "" : "G" + std::to_string(i), 1);
  log.Heading(10).Header().File(1, "AFTER", 3);
  return log.bytes();
}

TEST_F(LogPiecesImport, MakesTheCatalogAndTheReportThatBlocksMake) {
  const std::string log = Libraries();
  for (bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "import");
    const Result blocks = Import(log, 0, dry_run);
    ASSERT_EQ(blocks.report.skipped.size(), 2u);
    ASSERT_EQ(blocks.report.disks.size(), 5u);
    ASSERT_GT(blocks.report.cut_lines, 0u);
    for (std::size_t piece : {std::size_t{97}, std::size_t{4096}, log.size() / 3}) {
      SCOPED_TRACE(piece);
      ExpectSame(Import(log, piece, dry_run), blocks);
    }
  }
}

// A failure that stops the import inside a piece: the disks made, the
// error and the lines counted are those of reading in blocks, which counts
// the lines of every block up to the one the stop came in.
TEST_F(LogPiecesImport, AFailureStopsItAsItStopsReadingInBlocks) {
  LogWriter log("\n");
  log.Forum("F");
  for (int lib = 1; lib <= 3; ++lib) {
    log.Heading(lib).Header();
    for (int i = 1; i <= 14000; ++i) log.File(i, "F" + std::to_string(i), 1, "説明");
  }
  const std::string bytes = log.bytes();
  ASSERT_GT(bytes.size(), 2u << 20);
  int stops = 0;
  for (long n = 0;; n = n * 2 + 1) {
    SCOPED_TRACE(n);
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Fail});
    const Result blocks = Import(bytes, 0);
    const bool fired = ops::FaultFired();
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Fail});
    const Result pieces = Import(bytes, 64 << 10);
    ops::ClearFaultPlan();
    ExpectSame(pieces, blocks);
    if (!fired) break;
    stops += blocks.report.stopped && blocks.report.lines < 42000 ? 1 : 0;
    ASSERT_LT(n, 1 << 20);
  }
  EXPECT_GT(stops, 0);
}

}  // namespace
}  // namespace vu::catalog
