// The pack and unpack command lines and their loops, checked both as text
// and by what the archiver really does with them.
#include "archive/pack_unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/archiver.h"
#include "platform/ui/message_box.h"
#include "unlha/unlha.h"

namespace vu {
namespace {

namespace sfs = std::filesystem;

// Works in a fresh directory whose own name holds a blank, so every absolute path in these tests
// needs its quotes. boxes_ records the message boxes shown.
class PackUnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vu-pack-XXXXXX";
    dir_ = std::string(mkdtemp(tmpl)) + "/my dir";
    sfs::create_directories(dir_ + "/sub dir");
    Put("my file.txt", "hello");
    Put("two.txt", "two");
    Put("sub dir/inner.txt", "inner");
  }
  // dir_ is "my dir" inside the mkdtemp directory; removing the parent takes both levels away.
  void TearDown() override { sfs::remove_all(sfs::path(dir_).parent_path()); }
  void Put(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Records each line and runs it for real.
  ArchiverRunner Recording() {
    // The line is stored before the archiver runs, so a failing call is counted too. The runner
    // captures the fixture and must not outlive it.
    return [this](const std::string& line) {
      lines_.push_back(line);
      return RunArchiver(line);
    };
  }
  std::string dir_;
  std::vector<std::string> lines_;
  ui::MsgRecorder boxes_;
};

TEST_F(PackUnpackTest, EveryPathIsQuotedSoBlanksNeverSplitANameAndItRoundTrips) {
  // " <sub dir>" is how the file list writes a directory; on the command line it must appear as
  // plain "sub dir".
  auto r = PackEntries(dir_, "my arc.lzh", {"my file.txt", " <sub dir>"}, Recording());
  EXPECT_EQ(r, (std::vector<int>{0, 0}));
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0], "a -d1 \"" + dir_ + "/my arc.lzh\" \"" + dir_ + "/\" \"my file.txt\"");
  EXPECT_EQ(lines_[1], "a -d1 \"" + dir_ + "/my arc.lzh\" \"" + dir_ + "/\" \"sub dir\"");
  sfs::create_directories(dir_ + "/out dir");
  lines_.clear();
  // two.txt is no LZH file and " <sub dir>" is a directory. Both are skipped without a
  // placeholder, so the result holds one code for three entries.
  r = UnpackEntries(dir_, {"two.txt", "my arc.lzh", " <sub dir>"}, dir_ + "/out dir", Recording());
  EXPECT_EQ(r, (std::vector<int>{0}));  // one call: the one LZH entry
  EXPECT_EQ(lines_[0], "x -r2a1 \"" + dir_ + "/my arc.lzh\" \"" + dir_ + "/out dir/\"");
  EXPECT_EQ(Read(dir_ + "/out dir/my file.txt"), "hello");
  EXPECT_EQ(Read(dir_ + "/out dir/sub dir/inner.txt"), "inner");
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(PackUnpackTest, ThreeFilesAreThreeCallsOnOneArchiveAndTheNameIsUsedAsTyped) {
  Put("three.txt", "3");
  PackEntries(dir_, "TEST", {"my file.txt", "two.txt", "three.txt"}, Recording());
  ASSERT_EQ(lines_.size(), 3u);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  for (const auto& l : lines_) EXPECT_EQ(l.rfind("a -d1 \"" + dir_ + "/TEST\" \"" + dir_ + "/\" \"", 0), 0u) << l;
  EXPECT_TRUE(sfs::exists(dir_ + "/TEST"));  // no extension added
  EXPECT_FALSE(IsLzhEntry("TEST"));
  EXPECT_TRUE(IsLzhEntry("old.Lzh"));
  // The name inside ends in .lzh, but the brackets mark a directory, and that decides.
  EXPECT_FALSE(IsLzhEntry(" <dir.lzh>"));
}

// The refusal comes before the runner is called: the code is returned and the box shown, yet
// lines_ stays empty. A double quote in either name gives -32740, a character that code page 932
// lacks gives -32755.
TEST_F(PackUnpackTest, NamesThatCannotBePassedGetTheArchiverBoxAndAreNotPassed) {
  struct Case { std::string archive, entry; int code; const char* message; };
  const Case cases[] = {
      {"a.lzh", "say \"hi\".txt", -32740, "ｺﾏﾝﾄﾞ指定が間違っています。"},
      {"a\".lzh", "two.txt", -32740, "ｺﾏﾝﾄﾞ指定が間違っています。"},
      {"a.lzh", "emoji\xF0\x9F\x98\x80.txt", -32755, "解凍時にﾌｧｲﾙを開けませんでした。"},
      {"\xC3\xA9t\xC3\xA9.lzh", "two.txt", -32755, "解凍時にﾌｧｲﾙを開けませんでした。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.entry);
    boxes_.Clear();
    lines_.clear();
    EXPECT_EQ(PackEntries(dir_, c.archive, {c.entry}, Recording()), (std::vector<int>{c.code}));
    EXPECT_TRUE(lines_.empty());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "#:" + std::to_string(c.code) + "\r" + c.message);
    EXPECT_EQ(boxes_.shown()[0].icon, ui::MsgIcon::Critical);
  }
  // Japanese names that code page 932 holds go through.
  Put("表ソ能.txt", "x");
  // In code page 932 the second byte of 表, ソ and 能 is 0x5C, the value of a backslash, so handling
  // the name byte by byte would take it for a separator or an escape.
  EXPECT_EQ(PackEntries(dir_, "日本.lzh", {"表ソ能.txt"}, Recording()), (std::vector<int>{0}));
}

// Unlike a name with a quote, an empty one is not refused beforehand. Both lines are run and fail
// separately; the test asks only for nonzero codes.
TEST_F(PackUnpackTest, AnEmptyArchiveNameReachesTheArchiverAndGivesOneBoxPerEntry) {
  auto r = PackEntries(dir_, "", {"my file.txt", "two.txt"}, Recording());
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(boxes_.shown().size(), 2u);
  EXPECT_NE(r[0], 0);
  EXPECT_NE(r[1], 0);
}

}  // namespace
}  // namespace vu
