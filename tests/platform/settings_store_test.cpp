/*
 * Exercises a settings store backed by an ini file, from plain reads and writes to damaged,
 * read-only, unreadable and linked files. Many tests write through one SettingsStore and then open
 * another on the same path, since a store also answers from memory and only a fresh one proves
 * what reached the disk. A refused write returns false, leaves the file as it was and still
 * changes the value in memory. The last tests cover the default path and the free functions that
 * share one chosen store.
 */
#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings/ini_codec.h"

namespace vu::settings {
namespace {

namespace stdfs = std::filesystem;

// Gives each test its own folder. The Vu100 folder in path_ is not created here, so a first write
// has to make it unless the test has put a file there.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::temp_directory_path() / "vu-settings-XXXXXX").string();
    // mkdtemp fills in the X's inside tmpl itself, so tmpl holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/Vu100/settings.ini";
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights come back first, because a folder without them could not be emptied; the error
    // code keeps a failed cleanup from throwing.
    stdfs::permissions(dir_, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(dir_, ec);
  }
  // Returns the exact bytes, with no newline translation; a file that cannot be opened gives an
  // empty string.
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Put(const std::string& p, const std::string& bytes) {
    stdfs::create_directories(stdfs::path(p).parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // a store opens it.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string dir_, path_;
};

TEST_F(SettingsStoreTest, MissingKeyGivesDefaultAndEmptySectionIsNothing) {
  SettingsStore s(path_);
  EXPECT_EQ(s.Read("Main", "Left", "0"), "0");
  EXPECT_FALSE(s.ReadSection("Kakutyou").has_value());
  ASSERT_TRUE(s.Write("Kakutyou", "EXE", "x"));
  // Removing the last key takes the section with it: it reads as absent, not as an empty list.
  ASSERT_TRUE(s.Remove("Kakutyou", "EXE"));
  EXPECT_FALSE(s.ReadSection("Kakutyou").has_value());
  EXPECT_FALSE(s.damaged());
}

TEST_F(SettingsStoreTest, KeysAndSectionsKeepFirstWrittenOrderAcrossReload) {
  {
    SettingsStore s(path_);
    ASSERT_TRUE(s.Write("Kakutyou", "TXT", "text"));
    ASSERT_TRUE(s.Write("Main", "Top", "900"));
    ASSERT_TRUE(s.Write("Kakutyou", "EXE", "program"));
    ASSERT_TRUE(s.Write("Kakutyou", "TXT_1", "notepad %"));
    ASSERT_TRUE(s.Write("Kakutyou", "TXT", "changed"));  // rewriting keeps the place
    ASSERT_TRUE(s.Write("Kakutyou", "EXE_1", "run"));
    ASSERT_TRUE(s.Remove("Kakutyou", "EXE"));
    ASSERT_TRUE(s.Write("Kakutyou", "EXE", "again"));  // re-created: goes last
  }
  SettingsStore s(path_);
  // TXT was rewritten and stays first. EXE was second, but was removed and written again, so it
  // now follows EXE_1.
  Entries expected = {{"TXT", "changed"}, {"TXT_1", "notepad %"}, {"EXE_1", "run"}, {"EXE", "again"}};
  EXPECT_EQ(s.ReadSection("Kakutyou"), expected);
  EXPECT_EQ(s.Read("Main", "Top", ""), "900");
  // Eleven bytes are the whole first header line, newline included, so Kakutyou also comes before
  // Main in the file.
  EXPECT_EQ(Slurp(path_).substr(0, 11), "[Kakutyou]\n");
}

TEST_F(SettingsStoreTest, NamesMatchWithoutCaseAndKeepTheFirstSpelling) {
  SettingsStore s(path_);
  ASSERT_TRUE(s.Write("Kakutyou", "Exe", "1"));
  ASSERT_TRUE(s.Write("KAKUTYOU", "EXE", "2"));
  EXPECT_EQ(s.Read("kakutyou", "exe", ""), "2");
  EXPECT_EQ(s.ReadSection("Kakutyou"), (Entries{{"Exe", "2"}}));
}

// Keys of this section can be paths, where case matters, so they are the exception to the matching
// without case tested above.
TEST_F(SettingsStoreTest, JumpDirectoryKeysCompareExactlyAndBothSurviveARestart) {
  {
    SettingsStore s(path_);
    ASSERT_TRUE(s.Write("JampDir", "/x/Docs/", "0"));
    ASSERT_TRUE(s.Write("jampdir", "/x/docs/", "0"));  // the section name still ignores case
    ASSERT_TRUE(s.Write("JampDir", "/x/Docs/", "0"));  // the same key again: one row
    ASSERT_TRUE(s.Write("JampDir", "/y/", "0"));
    ASSERT_TRUE(s.Remove("JampDir", "/Y/"));  // not this key
  }
  SettingsStore s(path_);
  EXPECT_FALSE(s.damaged());  // two keys that differ in case only are no damage here
  EXPECT_EQ(s.ReadSection("JampDir"), (Entries{{"/x/Docs/", "0"}, {"/x/docs/", "0"}, {"/y/", "0"}}));
  EXPECT_EQ(s.Read("JampDir", "/X/DOCS/", "none"), "none");
  ASSERT_TRUE(s.Remove("JampDir", "/x/docs/"));
  EXPECT_EQ(SettingsStore(path_).ReadSection("JampDir"), (Entries{{"/x/Docs/", "0"}, {"/y/", "0"}}));
}

TEST_F(SettingsStoreTest, AnyTextRoundTripsAsSectionKeyAndValue) {
  // The text with a NUL inside passes its length, 6, because a plain literal would end at the NUL.
  const std::vector<std::string> texts = {
      "",           "=",          "a=b",        "[x]",       "]",          "[",
      ";comment",   "#hash",      "\\",         "\\n",       "line\nnext", "cr\r\n",
      " lead",      "trail ",     " ",          "\t",        "\xff\xfe",   "a\xc3",
      "\xed\xa0\x80", "\xc0\xaf", std::string("nul\0in", 6), "\x7f",     "ＭＳ Ｐゴシック",
      "\\x41",      "x\\",        "C:\\Program Files\\", "😀",
  };
  {
    SettingsStore s(path_);
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_TRUE(s.Write(texts[i], "k", std::to_string(i)));
      // The index suffix keeps the keys distinct and ties each row to its text: the empty text
      // becomes key "#0".
      ASSERT_TRUE(s.Write("keys", texts[i] + "#" + std::to_string(i), texts[i]));
    }
  }
  SettingsStore s(path_);
  EXPECT_FALSE(s.damaged());
  auto keys = s.ReadSection("keys");
  ASSERT_TRUE(keys.has_value());
  ASSERT_EQ(keys->size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Read(texts[i], "k", "missing"), std::to_string(i));
    EXPECT_EQ((*keys)[i].first, texts[i] + "#" + std::to_string(i));
    EXPECT_EQ((*keys)[i].second, texts[i]);
  }
  // Every line of the file is valid UTF-8 text without control bytes.
  for (unsigned char c : Slurp(path_)) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f));
}

TEST_F(SettingsStoreTest, HandWrittenFileIsRead) {
  // One file mixes a byte order mark, both line endings, both comment signs, spaces around a key
  // and its value, lone backslashes and a last line without a newline. None of it counts as
  // damage.
  Put(path_, "\xEF\xBB\xBF; a comment\r\n[Main]\r\n  Left = 120 \r\n\r\n# more\n[frmView]\nFontNameT=C:\\fonts\\x\n[Main]\nTop=5");
  SettingsStore s(path_);
  EXPECT_FALSE(s.damaged());
  EXPECT_EQ(s.Read("Main", "Left", ""), "120");
  EXPECT_EQ(s.Read("Main", "Top", ""), "5");  // a repeated section merges
  EXPECT_EQ(s.Read("frmView", "FontNameT", ""), "C:\\fonts\\x");
}

TEST_F(SettingsStoreTest, DamagedFileIsReadAsFarAsPossibleAndKeptBeforeReplace) {
  const std::string damaged =
      "stray=before any section\n[Main]\nLeft=1\ngarbage line\nLeft=2\n[broken\nlost=1\n"
      "[Kakutyou]\nEXE=ok\n";
  Put(path_, damaged);
  SettingsStore s(path_);
  EXPECT_TRUE(s.damaged());
  // Of two Left lines the first wins, so the later 2 is dropped.
  EXPECT_EQ(s.Read("Main", "Left", ""), "1");
  EXPECT_EQ(s.Read("Kakutyou", "EXE", ""), "ok");
  // The unclosed header opens no section, so the key after it cannot be read under that name.
  EXPECT_EQ(s.Read("broken", "lost", "none"), "none");
  EXPECT_EQ(Slurp(path_), damaged);  // reading never rewrites
  ASSERT_TRUE(s.Write("Main", "Top", "9"));
  EXPECT_EQ(Slurp(path_ + ".damaged"), damaged);
  // The first write left a well-formed file, so this one has nothing to set aside and makes no
  // second copy.
  ASSERT_TRUE(s.Write("Main", "Top", "10"));
  EXPECT_EQ(Slurp(path_ + ".damaged"), damaged);
  EXPECT_FALSE(stdfs::exists(path_ + ".damaged.1"));
  SettingsStore again(path_);
  EXPECT_FALSE(again.damaged());
  EXPECT_EQ(again.Read("Main", "Top", ""), "10");
  EXPECT_EQ(again.Read("Main", "Left", ""), "1");
}

TEST_F(SettingsStoreTest, EarlierDamagedCopyIsNotOverwritten) {
  Put(path_ + ".damaged", "older");
  Put(path_, "no equals sign\n");
  SettingsStore s(path_);
  ASSERT_TRUE(s.Write("A", "b", "c"));
  EXPECT_EQ(Slurp(path_ + ".damaged"), "older");
  // With the plain name taken, the copy goes to the next numbered one.
  EXPECT_EQ(Slurp(path_ + ".damaged.1"), "no equals sign\n");
}

TEST_F(SettingsStoreTest, FailedWriteKeepsOldFileAndValueInMemory) {
  // A folder that cannot hold the temporary file: its path runs through a
  // regular file, which stops writes even for root.
  std::string blocker = dir_ + "/file";
  Put(blocker, "x");
  std::string path = blocker + "/settings.ini";
  SettingsStore s(path);
  EXPECT_FALSE(s.Write("Main", "Left", "7"));
  EXPECT_EQ(s.Read("Main", "Left", ""), "7");
  EXPECT_EQ(Slurp(blocker), "x");
}

// Renaming a new file over an old one needs write permission on the folder, not on the file, so
// the store has to honour the file's mode itself.
TEST_F(SettingsStoreTest, ReadOnlyFileIsNeverReplaced) {
  Put(path_, "[Main]\nLeft=1\n");
  chmod(path_.c_str(), 0444);
  SettingsStore s(path_);
  EXPECT_EQ(s.Read("Main", "Left", ""), "1");
  EXPECT_FALSE(s.Write("Main", "Left", "2"));
  EXPECT_EQ(s.Read("Main", "Left", ""), "2");
  EXPECT_EQ(Slurp(path_), "[Main]\nLeft=1\n");
}

// A store that could not read the old contents would lose them by writing, so it must refuse.
TEST_F(SettingsStoreTest, UnreadableFileIsNeverReplaced) {
  // A directory in the file's place cannot be read, whoever runs the test.
  stdfs::create_directories(path_);
  Put(path_ + "/inside", "kept");
  SettingsStore s(path_);
  EXPECT_FALSE(s.Write("Main", "Left", "2"));
  EXPECT_EQ(s.Read("Main", "Left", ""), "2");
  EXPECT_EQ(Slurp(path_ + "/inside"), "kept");

  // Root reads files whatever their mode, so this part only means something for other users.
  if (geteuid() != 0) {
    std::string other = dir_ + "/locked.ini";
    Put(other, "[Main]\nLeft=1\n");
    // Mode 0200 allows writing but not reading, so only the failed read can be the reason to
    // refuse.
    chmod(other.c_str(), 0200);
    SettingsStore locked(other);
    EXPECT_FALSE(locked.Write("Main", "Top", "3"));
    // Read permission is needed again for the check below.
    chmod(other.c_str(), 0600);
    EXPECT_EQ(Slurp(other), "[Main]\nLeft=1\n");
  }
}

TEST_F(SettingsStoreTest, ReplaceLeavesNoTemporaryFilesAndKeepsTheMode) {
  Put(path_, "[Main]\nLeft=1\n");
  chmod(path_.c_str(), 0640);
  SettingsStore s(path_);
  ASSERT_TRUE(s.Write("Main", "Left", "2"));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int files = 0;
  for (auto& e : stdfs::directory_iterator(stdfs::path(path_).parent_path())) {
    (void)e;
    ++files;
  }
  // Only the settings file itself may remain: a leftover temporary file would make this 2.
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsStoreTest, FileReachedThroughALinkIsReplacedWhereItLies) {
  // Dotfile folders link the file into place; the link must stay a link.
  std::string real = dir_ + "/dotfiles/vu.ini";
  Put(real, "[Main]\nLeft=1\n");
  stdfs::create_directories(dir_ + "/Vu100");
  // The target is relative to the link's own folder, so from Vu100 it leads to dotfiles beside it.
  // A rename onto path_ itself would turn the link into a plain file.
  ASSERT_EQ(symlink("../dotfiles/vu.ini", path_.c_str()), 0);
  SettingsStore s(path_);
  ASSERT_TRUE(s.Write("Main", "Top", "2"));
  EXPECT_TRUE(stdfs::is_symlink(path_));
  SettingsStore again(real);
  EXPECT_EQ(again.Read("Main", "Left", ""), "1");
  EXPECT_EQ(again.Read("Main", "Top", ""), "2");
}

TEST(SettingsPathTest, DefaultPathFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, since the setenv calls below may invalidate the pointer from getenv; later the
  // pointer only tells whether the variable was set.
  std::string saved = old ? old : "";
  const char* old_home = std::getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/conf", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/somewhere/conf/Vu100/settings.ini");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/home/someone/.config/Vu100/settings.ini");
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SettingsStoreTest, FreeFunctionsGoToTheChosenStore) {
  UseStoreFile(path_);
  ASSERT_TRUE(vu::WriteSetting("JampDir", "1", "/data"));
  EXPECT_EQ(vu::ReadSetting("JampDir", "1", ""), "/data");
  EXPECT_EQ(Store().path(), path_);
  ASSERT_TRUE(vu::RemoveSetting("JampDir", "1"));
  EXPECT_FALSE(vu::ReadSectionEntries("JampDir").has_value());
  // A separate store reads the file again, which shows that the removal was saved and not just
  // made in memory.
  SettingsStore fresh(path_);
  EXPECT_EQ(fresh.Read("JampDir", "1", "gone"), "gone");
}

}  // namespace
}  // namespace vu::settings
