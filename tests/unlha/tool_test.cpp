// The `unlha` command from a terminal: what it prints and how it exits
// when a call extracts or adds nothing, and rooted members extracting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unlha/test_util.h"

namespace vu::unlha {
namespace {

using namespace testing;

// Runs the command in `dir`; `out` gets standard output and error together.
int Tool(const std::string& dir, const std::string& args, std::string* out) {
  return Shell("(cd '" + dir + "' && '" UNLHA_TOOL "' " + args + " 2>&1)", out);
}

TEST(UnlhaTool, ReportsCallsThatDoNothingAndExtractsRootedMembers) {
  TempDir tmp;
  WriteBytes(tmp.path() / "rooted.lzh", Level0("\\subdir\\subdir2\\hello.txt", "hello\n") + '\0');
  WriteBytes(tmp.path() / "plain.lzh", Level0("a.txt", "a") + '\0');
  fs::create_directories(tmp.path() / "dest");
  fs::create_directories(tmp.path() / "src");
  std::string out;

  EXPECT_EQ(Tool(tmp.str(), "x rooted.lzh dest/", &out), 0) << out;
  EXPECT_EQ(ReadBytes(tmp.path() / "dest/subdir/subdir2/hello.txt"), "hello\n");

  // An existing folder named without its "/" is still the destination.
  EXPECT_EQ(Tool(tmp.str(), "x plain.lzh dest", &out), 0) << out;
  EXPECT_EQ(ReadBytes(tmp.path() / "dest/a.txt"), "a");

  // A folder that does not exist is a name; the one that matched nothing is named.
  EXPECT_EQ(Tool(tmp.str(), "x plain.lzh newdir a.txt", &out), 1);
  EXPECT_NE(out.find(": newdir\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(": a.txt"), std::string::npos) << out;
  EXPECT_NE(out.find("#:-32755"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(tmp.path() / "a.txt"), "a");  // the name that matched, into the working folder
  EXPECT_FALSE(fs::exists(tmp.path() / "newdir"));

  EXPECT_EQ(Tool(tmp.str(), "a new.lzh src/", &out), 1);
  EXPECT_NE(out.find("#:-32740"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(tmp.path() / "new.lzh"));
}

// Each member that fails is named with its own message; a name longer than
// the file system takes is told apart from a failed write.
TEST(UnlhaTool, NamesTheMemberOfEachError) {
  TempDir tmp;
  // 200 half-width katakana: 200 bytes stored, 600 bytes as a UTF-8 name.
  std::string stored_name, long_name;
  for (int i = 0; i < 200; ++i) {
    stored_name += '\xB1';
    long_name += "ｱ";
  }
  std::string bad = Level0("bad.txt", "hello");
  bad.back() ^= 1;  // stored data that no longer fits its CRC
  WriteBytes(tmp.path() / "mixed.lzh",
             Level0(stored_name + ".txt", "x") + bad + Level0("../up.txt", "u") + Level0("good.txt", "g") + '\0');
  fs::create_directories(tmp.path() / "dest");
  std::string out;

  EXPECT_EQ(Tool(tmp.str(), "x mixed.lzh dest/", &out), 1);
  EXPECT_NE(out.find("unlha: " + long_name + ".txt: 名前が長すぎるので、このﾌｧｲﾙｼｽﾃﾑには作れません。\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("unlha: bad.txt: #:-32756 "), std::string::npos) << out;
  EXPECT_NE(out.find("unlha: ../up.txt: #:-32755 "), std::string::npos) << out;
  EXPECT_EQ(out.find("good.txt"), std::string::npos) << out;
  EXPECT_EQ(out.find("解凍中に書き込みｴﾗｰが生じました。"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(tmp.path() / "dest/good.txt"), "g");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path() / "dest")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"good.txt"});  // no temporary file of the failed members

  EXPECT_EQ(Tool(tmp.str(), "t mixed.lzh", &out), 1);
  EXPECT_NE(out.find("unlha: bad.txt: #:-32756 "), std::string::npos) << out;
  EXPECT_EQ(out.find("good.txt"), std::string::npos) << out;
}

// A hostile archive's names reach the terminal as \xNN, in the listing and
// in the messages; help and version answer on standard output.
TEST(UnlhaTool, KeepsTheTerminalSafeAndAnswersHelpAndVersion) {
  TempDir tmp;
  WriteBytes(tmp.path() / "evil.lzh", Level0("title\x1b]0;owned\x07.txt", "a") + Level0("hide\rme.txt", "b") + '\0');
  std::string out;
  EXPECT_EQ(Tool(tmp.str(), "l evil.lzh", &out), 0) << out;
  EXPECT_NE(out.find("title\\x1B]0;owned\\x07.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("hide\\x0Dme.txt\n"), std::string::npos) << out;
  EXPECT_EQ(out.find_first_of("\x1b\x07\r"), std::string::npos) << out;

  EXPECT_EQ(Tool(tmp.str(), "x evil.lzh ./ \"$(printf 'ask\\033[2J')\"", &out), 1);
  EXPECT_NE(out.find(": ask\\x1B[2J\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;

  // Standard error is left out here: both answers go to standard output.
  for (const char* args : {"--help", "--version"}) {
    EXPECT_EQ(Shell("'" UNLHA_TOOL "' " + std::string(args) + " 2>/dev/null", &out), 0) << args;
    EXPECT_NE(out.find(std::string(args) == "--help" ? "使い方" : "unlha "), std::string::npos) << out;
  }
  EXPECT_EQ(Shell("('" UNLHA_TOOL "' --bogus 2>&1 >/dev/null)", &out), 1);
  EXPECT_NE(out.find("使い方"), std::string::npos) << out;
}

}  // namespace
}  // namespace vu::unlha
