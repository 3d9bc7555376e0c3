// Independent programs check what "a" writes (lhasa, 7-Zip, bsdtar, which
// checks the header CRC and the exact packed size), "x" extracts what jlha
// writes at every header level and method, and what lhasa extracts from the
// archives of other archivers kept beside the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "tests/unlha/test_util.h"

namespace vu::unlha {
namespace {

using namespace testing;

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = tmp_.path() / "src";
    WriteBytes(src_ / "text.txt", SampleText(300000));
    WriteBytes(src_ / "random.bin", RandomBytes(40000, 11));  // stored: does not compress
    WriteBytes(src_ / "empty.txt", "");
    WriteBytes(src_ / "日本語" / "表ソ能.txt", SampleText(5000));
    WriteBytes(src_ / "a" / "b" / "c" / "deep.txt", "deep\n");
    fs::create_directories(src_ / "a" / "empty");
    ASSERT_EQ(Call("a -d1 " + tmp_.dir() + "ours.lzh " + tmp_.dir() + " src"), kOk);
  }
  // The files below src, as "src/..." paths.
  std::set<std::string> Expected(bool with_dirs) {
    std::set<std::string> s;
    for (auto& e : fs::recursive_directory_iterator(src_)) {
      if (e.is_directory() && !with_dirs) continue;
      s.insert(fs::relative(e.path(), tmp_.path()).string() + (e.is_directory() ? "/" : ""));
    }
    if (with_dirs) s.insert("src/");
    return s;
  }
  void ExpectSameTree(const fs::path& out) {
    for (auto& e : fs::recursive_directory_iterator(src_)) {
      fs::path got = out / fs::relative(e.path(), tmp_.path());
      if (e.is_directory()) {
        EXPECT_TRUE(fs::is_directory(got)) << got;
      } else {
        EXPECT_EQ(ReadBytes(got), ReadBytes(e.path())) << got;
      }
    }
  }
  static std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> s;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
      if (!l.empty()) s.insert(l);
    return s;
  }

  TempDir tmp_;
  fs::path src_;
};

TEST_F(PeerTest, LhasaTestsAndExtracts) {
  if (!HaveProgram("lhasa")) GTEST_SKIP() << "lhasa not installed";
  std::string out;
  EXPECT_EQ(Shell("cd " + tmp_.str() + " && lhasa t ours.lzh", &out), 0);
  // lhasa reports a bad header CRC by listing nothing, so count the members.
  EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), Expected(false).size()) << out;
  fs::create_directories(tmp_.path() / "lhasa");
  EXPECT_EQ(Shell("cd " + tmp_.str() + "/lhasa && lhasa xq ../ours.lzh"), 0);
  // lhasa writes the names in their stored bytes; compare the ASCII ones.
  EXPECT_EQ(ReadBytes(tmp_.path() / "lhasa/src/text.txt"), ReadBytes(src_ / "text.txt"));
  EXPECT_EQ(ReadBytes(tmp_.path() / "lhasa/src/random.bin"), ReadBytes(src_ / "random.bin"));
  EXPECT_EQ(ReadBytes(tmp_.path() / "lhasa/src/a/b/c/deep.txt"), "deep\n");
  EXPECT_TRUE(fs::is_directory(tmp_.path() / "lhasa/src/a/empty"));
}

TEST_F(PeerTest, SevenZipTests) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz not installed";
  std::string out;
  EXPECT_EQ(Shell("7zz t " + tmp_.dir() + "ours.lzh", &out), 0) << out;
  EXPECT_NE(out.find("Everything is Ok"), std::string::npos) << out;
  EXPECT_NE(out.find("Files: " + std::to_string(Expected(false).size())), std::string::npos) << out;
}

TEST_F(PeerTest, BsdtarListsAndExtractsWithNames) {
  if (!HaveProgram("bsdtar")) GTEST_SKIP() << "bsdtar not installed";
  std::string out;
  EXPECT_EQ(Shell("LC_ALL=C.UTF-8 bsdtar -tf " + tmp_.dir() + "ours.lzh", &out), 0);
  EXPECT_EQ(Lines(out), Expected(true));
  fs::create_directories(tmp_.path() / "bsd");
  EXPECT_EQ(Shell("cd " + tmp_.str() + "/bsd && LC_ALL=C.UTF-8 bsdtar -xf ../ours.lzh"), 0);
  ExpectSameTree(tmp_.path() / "bsd");
}

TEST_F(PeerTest, ExtractsWhatJlhaWrites) {
  if (!HaveProgram("jlha")) GTEST_SKIP() << "jlha not installed";
  // ASCII names: jlha's own name conversion is not under test here.
  fs::remove_all(src_ / "日本語");
  for (const char* level : {"0", "1", "2"}) {
    for (const char* method : {"5", "6", "7"}) {
      std::string name = std::string("j") + level + method + ".lzh";
      // The level goes before "o": jlha reads "o50" as a method it does not know.
      ASSERT_EQ(Shell("cd " + tmp_.str() + " && jlha a" + level + "o" + method + "q " + name + " src"), 0) << name;
      std::string bytes = ReadBytes(tmp_.path() / name);
      ASSERT_GT(bytes.size(), 21u) << name;
      EXPECT_EQ(bytes[20], level[0] - '0') << name;
      EXPECT_NE(bytes.find(std::string("-lh") + method + "-"), std::string::npos) << name;
      fs::path out = tmp_.path() / (name + ".out");
      fs::create_directories(out);
      EXPECT_EQ(Call("x -r2a1 " + tmp_.dir() + name + " " + out.string() + "/"), kOk) << name;
      for (auto& e : fs::recursive_directory_iterator(src_)) {
        if (e.is_regular_file()) {
          EXPECT_EQ(ReadBytes(out / fs::relative(e.path(), tmp_.path())), ReadBytes(e.path())) << name << " " << e.path();
        }
      }
    }
  }
}

// A file as its size and CRC-32, so that a difference prints briefly.
std::string FileEntry(const std::string& bytes) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(bytes));
  return "f" + std::to_string(bytes.size()) + ":" + crc;
}

// A tree below `root`: each path, ASCII letters in lower case (lhasa
// lower-cases the all-capital names of MS-DOS archives), to "d" for a
// directory, FileEntry for a file, "l" and the target for a link.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    for (char& c : rel)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto st = e.symlink_status();
    tree[rel] = fs::is_symlink(st)     ? "l" + fs::read_symlink(e.path()).string()
                : fs::is_directory(st) ? std::string("d")
                                       : FileEntry(ReadBytes(e.path()));
  }
  return tree;
}

TEST(SharedArchivesPeer, ExtractWhatLhasaExtracts) {
  if (!HaveProgram("lhasa")) GTEST_SKIP() << "lhasa not installed";
  fs::path root = fs::path(VU_SHARED_DIR) / "lzh-archives";
  if (!fs::exists(root / "regression")) GTEST_SKIP() << "no shared archives at " << root;
  // lhasa 0.3.1 stops at the first header of this archive, whose name is
  // empty, and extracts nothing; we refuse the two nameless folders and
  // extract the file after them, as bsdtar does.
  const std::string kLhasaReadsNothing = "lha_unix114i/h0_subdir.lzh";
  int compared = 0;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(e.path(), root).string();
    if (!e.is_regular_file() || e.path().extension() != ".lzh" || name.rfind("regression/", 0) == 0) continue;
    TempDir ours, theirs;
    int r = Call("x -r2a1 " + e.path().string() + " " + ours.dir());
    int peer = Shell("cd " + theirs.str() + " && lhasa xq '" + e.path().string() + "'");
    auto got = TreeOf(ours.path());
    if (name == kLhasaReadsNothing) {
      EXPECT_EQ(r, kErrorFileOpen);
      EXPECT_EQ(got, (std::map<std::string, std::string>{{"hello.txt", FileEntry("hello world\n")}}));
      continue;
    }
    // Links with an absolute target are the one difference: lhasa makes
    // them, we refuse them; the folders lhasa made only to hold them go too.
    auto want = TreeOf(theirs.path());
    bool refused_link = false;
    for (auto it = want.begin(); it != want.end();) {
      if (it->second.rfind("l/", 0) != 0) {
        ++it;
        continue;
      }
      refused_link = true;
      std::string parent = fs::path(it->first).parent_path().string();
      it = want.erase(it);
      for (; !parent.empty(); parent = fs::path(parent).parent_path().string()) {
        auto next = want.lower_bound(parent + "/");
        if (next != want.end() && next->first.rfind(parent + "/", 0) == 0) break;
        want.erase(parent);
      }
      it = want.begin();
    }
    EXPECT_EQ(got, want) << name;
    if (peer == 0) {
      EXPECT_EQ(r, refused_link ? kErrorFileOpen : kOk) << name;
    }
    ++compared;
  }
  EXPECT_GT(compared, 80);
}

}  // namespace
}  // namespace vu::unlha
