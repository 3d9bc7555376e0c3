// Every reader of zumora over the wide fixture: each sees the whole disk,
// never the legacy view alone, and a disk whose wide.dat is damaged or gone
// is refused, never read as a smaller disk.
#include "cli/command.h"
#include "tests/catalog/wide_fixture.h"
#include "tests/cli/zumora_run.h"

#include <gtest/gtest.h>

#include <functional>

namespace vu::cli {
namespace {

namespace fx = catalog::fixture::wide;
using catalog::fixture::TempDir;

// Each test gets a temporary store of its own, written by SetUp before the test body runs. Run
// hands that store's path to Zumora with the arguments and gives back status, out and err. Has is
// a plain substring search, so the expected strings carry their own tabs and newlines to pin down
// neighbouring columns and whole lines.
class ZumoraWide : public ::testing::Test {
 protected:
  void SetUp() override { fx::WriteWideDisk(dir_.path(), /*with_sample=*/true); }
  Result Run(std::vector<std::string> args) { return Zumora(dir_.str(), std::move(args)); }
  static bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
  TempDir dir_;
};

// Each case pairs one command line with a check of its result. A new reader of wide disks belongs
// in this table, so that it meets the same fixture as the others.
TEST_F(ZumoraWide, EveryReaderSeesTheWholeDisk) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const Result&)> expect;
  } cases[] = {
      {{"list"},
       [](const Result& r) {
         // The counts are the 2100 folders and 40000 files that the dump case expects too. The two
         // sizes are 500 GiB (500 x 1073741824 = 536870912000) and 7 GiB, both past 32 bits, so a
         // narrowed total would show here.
         EXPECT_TRUE(Has(r.out, "WIDE\tHDD\t2100\t40000\t536870912000\t7516192768\t2026/12/21\n")) << r.out;
       }},
      {{"ls", "WIDE"},
       [](const Result& r) {
         // One string spans three lines, so it checks the order of the entries as well as their
         // text. BIG.ISO is 3 GiB, more than a signed 32-bit size can hold.
         EXPECT_TRUE(Has(r.out, "ß.txt\t11\t97/05/12\t\nǅ.txt\t12\t97/05/12\t\nBIG.ISO\t3221225472\t")) << r.out;
         EXPECT_TRUE(Has(r.out, fx::kLongName + "\t14\t"));
       }},
      {{"ls", "WIDE", "\\D0032\\D0065\\D0131\\D0262\\D0525\\D1050\\D2100"},
       [](const Result& r) {
         // The sizes follow the file's number: 1000 + 1 = 1001 for the first file and 1000 + 109 =
         // 1109 for the other. A row joined to the wrong record would therefore show a wrong size.
         EXPECT_TRUE(Has(r.out, "f2100_1.txt\t1001\t")) << r.err;
         EXPECT_TRUE(Has(r.out, "f2100_109.txt\t1109\t"));
       }},
      {{"ls", "WIDE", "D0001"},
       [](const Result& r) { EXPECT_TRUE(Has(r.out, "f1_1.txt\t1001\t97/05/12\tソフトの一覧\n")) << r.err; }},
      {{"listing", "WIDE"},
       [](const Result& r) {
         EXPECT_TRUE(Has(r.out, "ß.txt")) << r.out.substr(0, 300) << r.err;
         EXPECT_TRUE(Has(r.out, "ǅ.txt"));
         EXPECT_TRUE(Has(r.out, fx::kLongName));
       }},
      {{"tree", "WIDE"},
       [](const Result& r) {
         EXPECT_TRUE(Has(r.out, "D2100\n")) << r.err;
         EXPECT_TRUE(Has(r.out, "D1725\n"));  // the first folder past the legacy view
       }},
      {{"search", "F2100_10?.TXT", "WIDE"},
       [](const Result& r) {
         // The pattern is in upper case and the names in lower case, so the match has to ignore
         // case. The ? takes one character, and the two names checked are the ends of the range
         // 100 to 109.
         EXPECT_TRUE(Has(r.out, "f2100_100.txt")) << r.err;
         EXPECT_TRUE(Has(r.out, "f2100_109.txt"));
       }},
      {{"search", "ß*", "WIDE"}, [](const Result& r) { EXPECT_TRUE(Has(r.out, "ß.txt")) << r.err; }},
      {{"search", "L*L.TXT", "WIDE"}, [](const Result& r) { EXPECT_TRUE(Has(r.out, fx::kLongName)) << r.err; }},
      {{"search", "--title", "ソフト*", "WIDE"}, [](const Result& r) { EXPECT_TRUE(Has(r.out, "f1_1.txt")) << r.err; }},
      // ß.txt and ǅ.txt are two names: no false duplicate from their "?".
      {{"dupes", "WIDE"}, [](const Result& r) { EXPECT_FALSE(Has(r.out, ".txt")) << r.out << r.err; }},
      {{"check", "WIDE"}, [](const Result& r) { EXPECT_EQ(r.status, 0) << r.out; }},
      {{"dump", "WIDE"},
       [](const Result& r) {
         // dir.dat has 1725 records while wide.dat counts 2100 folders. Both are expected in the
         // same dump, as a reader that stopped at dir.dat would lose the difference of 375.
         EXPECT_TRUE(Has(r.out, "[dir.dat]\nrecords\t1725\n")) << r.out.substr(0, 400);
         EXPECT_TRUE(Has(r.out, "[wide.dat]\nVersion\t2\nDirCount\t2100\nFileCount\t40000\n"));
         EXPECT_TRUE(Has(r.out, "\n3\tBIG.ISO\t\t97/05/12\t0\t3221225472\n"));
       }},
  };
  for (const Case& c : cases) {
    // All the cases share one loop, so the trace is what names the command in a failure message.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Result r = Run(c.args);
    // The exit status of dupes is left open here; its case looks only at the output.
    if (c.args[0] != "dupes") {
      EXPECT_EQ(r.status, 0) << r.err;
    }
    c.expect(r);
  }
}

// Export and import carry wide.dat: the copy dumps as the original does.
TEST_F(ZumoraWide, ExportThenImportGivesTheSameDisk) {
  TempDir out;
  ASSERT_EQ(Run({"export", "WIDE", out.str()}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(out.path() / "WIDE" / "wide.dat"));
  Result r = Run({"import", (out.path() / "WIDE").string(), "--title", "COPY"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both dumps are taken before the exported folder is altered below.
  const std::string original = Run({"dump", "WIDE"}).out, copy = Run({"dump", "COPY"}).out;
  // This has to stop the test: on an empty string find gives npos, and substr would throw on the
  // next line.
  ASSERT_FALSE(original.empty());
  // The comparison starts at the first newline at or after offset 20, which leaves out the opening
  // text, where the titles WIDE and COPY may differ. Comparing inside EXPECT_TRUE keeps two very
  // long dumps out of a failure message.
  EXPECT_TRUE(original.substr(original.find('\n', 20)) == copy.substr(copy.find('\n', 20)));
  EXPECT_EQ(Run({"check"}).status, 0);

  // A marked folder whose wide.dat is gone, or a damaged one, is refused.
  std::filesystem::remove(out.path() / "WIDE" / "wide.dat");
  r = Run({"import", (out.path() / "WIDE").string(), "--title", "LOST"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "wide.dat")) << r.err;
  std::string bytes = fx::DiskBytes().wide;
  // Flipping one bit in the middle leaves the length as it was, so a check of the size alone would
  // not notice it. The bytes come from the fixture because the exported wide.dat has just been
  // removed.
  bytes[bytes.size() / 2] ^= 1;
  catalog::fixture::WriteBytes(out.path() / "WIDE" / "wide.dat", bytes);
  r = Run({"import", (out.path() / "WIDE").string(), "--title", "BAD"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "wide.dat")) << r.err;
  // A refused import must also leave nothing behind: neither title may turn up in the list.
  EXPECT_FALSE(Has(Run({"list"}).out, "LOST"));
  EXPECT_FALSE(Has(Run({"list"}).out, "BAD"));
}

TEST_F(ZumoraWide, ADamagedOrMissingWideFileIsRefused) {
  const auto wide = dir_.path() / "WIDE" / "wide.dat";
  // The intact bytes are read once, before the first damage, and the first two cases build their
  // damaged files from this copy.
  const std::string good = catalog::fixture::ReadBytes(wide);
  struct Damage {
    const char* what;
    std::function<void()> make;
  } damages[] = {
      {"a byte flipped", [&] { std::string s = good; s[5000] ^= 1; catalog::fixture::WriteBytes(wide, s); }},
      {"cut short", [&] { catalog::fixture::WriteBytes(wide, good.substr(0, good.size() / 2)); }},
      {"gone", [&] { std::filesystem::remove(wide); }},
      {"file.dat changed", [&] {
         // Here wide.dat stays intact and file.dat changes beneath it, so the disk is refused only
         // if the reader checks that the two belong together.
         const auto file = dir_.path() / "WIDE" / "file.dat";
         std::string s = catalog::fixture::ReadBytes(file);
         s[3] = 'X';
         catalog::fixture::WriteBytes(file, s);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // The disk is written anew for each case. Otherwise a damage would add to the one before it,
    // and a refusal could no longer be put down to the case named in the trace.
    fx::WriteWideDisk(dir_.path(), true);
    d.make();
    for (std::vector<std::string> args : {std::vector<std::string>{"ls", "WIDE"}, {"tree", "WIDE"}}) {
      Result r = Run(args);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_TRUE(Has(r.err, "WIDE")) << r.err;
    }
    // Without a title, check goes over the whole store. It reports the bad disk on out, whereas ls
    // and tree name it on err.
    Result r = Run({"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "ディスク \"WIDE\"")) << r.out;
    // A search over all the disks may name the refused disk on either stream, so both are joined.
    // Its exit status is not checked.
    r = Run({"search", "*"});
    EXPECT_TRUE(Has(r.err + r.out, "WIDE")) << r.err;
    EXPECT_TRUE(Has(r.out, "README.TXT"));  // the other disks are still read
  }
}

}  // namespace
}  // namespace vu::cli
