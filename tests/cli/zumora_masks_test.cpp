// zumora masks in process: the listing, the three changes, and the errors,
// against the bytes of kankyo.dat and kankyo5.dat.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

namespace vu::cli {
namespace {

using namespace catalog::fixture;

// Runs the masks command and compares its output with the bytes of two mask files: kankyo.dat by
// default, kankyo5.dat with --dup. Run prepends the command name, so an empty argument list asks
// for the listing. Browser and Duplicate read the files back raw, which lets the tests check the
// stored encoding and line ends as well as which file was touched. Each test writes the files it
// needs, since the fixture starts with an empty directory.
class ZumoraMasks : public ::testing::Test {
 protected:
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), "masks");
    return Zumora(dir_.str(), std::move(args));
  }
  std::string Browser() const { return ReadBytes(dir_.path() / "kankyo.dat"); }
  std::string Duplicate() const { return ReadBytes(dir_.path() / "kankyo5.dat"); }
  TempDir dir_;
};

TEST_F(ZumoraMasks, ListsTheModeAndThePatterns) {
  Result r = Run({});
  EXPECT_EQ(r.status, 0) << r.err;
  // A missing file reads as mode 1 with no patterns.
  EXPECT_EQ(r.out, "モード 1: すべて表示する\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "kankyo.dat"));  // listing writes no mask file

  // One line may hold several patterns: the comma splits the first into *.TXT and 表示*, listed on
  // separate lines. The escape byte is stored raw but printed as \x1B.
  WriteBytes(dir_.path() / "kankyo.dat", "2\r\n*.TXT,\x95\x5c\x8e\xa6*\r\nA\x1b*\r\n");
  WriteBytes(dir_.path() / "kankyo5.dat", " 3 \r\n*.BAK\r\n");
  r = Run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "モード 2: これらのファイルだけ表示する\n*.TXT\n表示*\nA\\x1B*\n");
  r = Run({"--dup"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "モード 3: これらのファイルは検索からはずす\n*.BAK\n");
}

TEST_F(ZumoraMasks, ChangesOnlyTheFileItNames) {
  WriteBytes(dir_.path() / "kankyo.dat", "");
  WriteBytes(dir_.path() / "kankyo5.dat", "");
  // The steps build on each other, so their order matters. *.TMP is added twice and removed once,
  // and must then be gone entirely, leaving *.BAK and 表示* in the order they were added.
  for (std::vector<std::string> args : {std::vector<std::string>{"--dup", "add", "*.BAK"},
                                        {"--dup", "add", "*.TMP"},
                                        {"--dup", "add", "表示*"},
                                        {"--dup", "mode", "3"},
                                        {"--dup", "add", "*.TMP"},
                                        {"--dup", "remove", "*.TMP"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << args[1] << " " << args[2] << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The pattern given as UTF-8 is stored as code page 932 bytes.
  EXPECT_EQ(Duplicate(), "3\r\n*.BAK\r\n\x95\x5c\x8e\xa6*\r\n");
  EXPECT_EQ(Browser(), "");

  // Without --dup the change goes to kankyo.dat, and the comma makes two patterns, each written on
  // its own line.
  EXPECT_EQ(Run({"add", "A,B"}).status, 0);
  EXPECT_EQ(Run({"mode", "2"}).status, 0);
  EXPECT_EQ(Browser(), "2\r\nA\r\nB\r\n");
  EXPECT_EQ(Duplicate(), "3\r\n*.BAK\r\n\x95\x5c\x8e\xa6*\r\n");
}

TEST_F(ZumoraMasks, BadArgumentsAndBadFilesChangeNothing) {
  const std::string before = "2\r\n*.TXT\r\n";
  // Status 2 marks arguments that are wrong in themselves; status 1 marks a usable pattern that
  // the chosen file does not hold.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* error;
  } cases[] = {
      {{"mode", "4"}, 2, "1, 2, 3"},
      {{"mode", "2x"}, 2, "1, 2, 3"},
      {{"add", "[A"}, 2, "\"[A\""},
      {{"add", "😀"}, 2, "932"},
      {{"add", ""}, 2, "ファイル名がありません"},
      {{"remove", "*.DOC"}, 1, "\"*.DOC\" は kankyo.dat にありません"},
      {{"--dup", "remove", "*.TXT"}, 1, "kankyo5.dat にありません"},
      {{"rename", "*.TXT"}, 2, "知らない引数です"},
      {{"add"}, 2, "mode, add, remove"},
      {{"add", "A", "B"}, 2, "mode, add, remove"},
  };
  for (const auto& c : cases) {
    // Rewritten for each case so that one case's result cannot depend on another's.
    WriteBytes(dir_.path() / "kankyo.dat", before);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.err.rfind("zumora: masks: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args[0] << ": " << r.err;
    EXPECT_EQ(Browser(), before) << c.args[0];
  }

  // A pattern in the file that cannot be used: named, the listing refused.
  WriteBytes(dir_.path() / "kankyo.dat", "2\r\n*.TXT\r\n[A\x1b\r\n");
  Result r = Run({});
  EXPECT_EQ(r.status, 1);
  // The usable *.TXT is not printed either: one bad pattern refuses the whole listing.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("kankyo.dat: パターン \"[A\\x1B\" は使えません"), std::string::npos) << r.err;
  // It can still be removed.
  EXPECT_EQ(Run({"remove", "[A\x1b"}).status, 0);
  EXPECT_EQ(Run({}).out, "モード 2: これらのファイルだけ表示する\n*.TXT\n");
}

// A writer: what a killed writer left is cleaned up before it runs (here a
// journal never put in place), as for every command that writes.
TEST_F(ZumoraMasks, ClearsWhatAKilledWriterLeftBeforeWriting) {
  // The index is absent here, so the command works on the mask file alone. The removal has to
  // succeed and the leftover has to disappear in the same run.
  WriteBytes(dir_.path() / "kankyo.dat", "1\r\n*.TXT\r\n*.DOC\r\n");
  WriteBytes(dir_.path() / "catalog;journal;tmp", "half a journal");
  Result r = Run({"remove", "*.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Browser(), "1\r\n*.DOC\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "catalog;journal;tmp"));
}

}  // namespace
}  // namespace vu::cli
