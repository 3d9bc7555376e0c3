// The mask files kankyo.dat and kankyo5.dat, byte for byte in code page
// 932, and the two callers' mode rules over MaskSet.
#include "browse/pattern_list.h"

#include "catalog/catalog_check.h"
#include "catalog/catalog_lock.h"
#include "catalog/store_ops.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/killed_child.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vu::browse {
namespace {

using catalog::CatalogStore;
using catalog::Status;
using catalog::StoreError;
using catalog::fixture::ReadBytes;
using catalog::fixture::TempDir;
using catalog::fixture::WriteBytes;
using Strings = std::vector<std::string>;

// Code page 932 bytes of the texts the tests use.
constexpr const char* kHyoujiSjis = "\x95\x5c\x8e\xa6";   // 表示
constexpr const char* kSoSjis = "\x83\x5c";               // ソ, whose second byte is "\"
constexpr const char* kWaveDashSjis = "\x81\x60";         // ～ (what a typed 〜 becomes)

TEST(FieldRule, CommasQuotesAndBlanks) {
  const struct {
    std::string line;
    Strings fields;
  } cases[] = {
      {"*.TXT", {"*.TXT"}},
      {"  *.TXT \t", {"*.TXT"}},
      {"A,B", {"A", "B"}},
      {" A , B ", {"A", "B"}},
      {"A B", {"A B"}},                   // blanks inside a field stay
      {"\"A,B\"", {"A,B"}},               // a quoted field keeps its comma
      {"  \" A \"  ", {" A "}},           // and its blanks
      {"\"A\"junk,B", {"A", "B"}},        // after the closing quote up to the comma: dropped
      {"\"A,B", {"A,B"}},                 // no closing quote: to the end of the line
      {"A\"B", {"A\"B"}},                 // a quote inside an unquoted field is a character
      {"A,,B,", {"A", "B"}},              // empty fields are no patterns
      {"\"\",\"\"", {}},
      {"", {}},
      {" \t ", {}},
      {std::string(kSoSjis) + "*," + kHyoujiSjis, {std::string(kSoSjis) + "*", kHyoujiSjis}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFields(c.line), c.fields) << c.line;
}

TEST(PatternFile, ModeLineAndPatternLines) {
  std::string many = "2\r\n";
  Strings many_patterns;
  for (int i = 1; i <= 600; ++i) {
    many += "F" + std::to_string(i) + ".*\r\n";
    many_patterns.push_back("F" + std::to_string(i) + ".*");
  }
  const struct {
    const char* what;
    std::string bytes;
    int mode;
    Strings patterns;
  } cases[] = {
      {"empty", "", 1, {}},
      {"only the mode", "3\r\n", 3, {}},
      {"mode and patterns", "2\r\n*.TXT\r\n*.DOC\r\n", 2, {"*.TXT", "*.DOC"}},
      {"blanks around the digit, no last line end", " 3 \r\n*.BAK", 3, {"*.BAK"}},
      {"LF line ends", "2\n*.TXT\n*.DOC\n", 2, {"*.TXT", "*.DOC"}},
      {"CR line ends", "2\r*.TXT\r", 2, {"*.TXT"}},
      {"mode out of range", "4\r\n*.TXT\r\n", 1, {"*.TXT"}},
      {"mode not a digit", "two\r\n*.TXT\r\n", 1, {"*.TXT"}},
      {"mode of two digits", "12\r\n", 1, {}},
      {"empty mode line", "\r\n*.TXT\r\n", 1, {"*.TXT"}},
      {"fields, duplicates, empty lines", "1\r\nA,B\r\n\"C,D\"\r\n\r\n*.TXT\r\n*.TXT\r\n", 1,
       {"A", "B", "C,D", "*.TXT", "*.TXT"}},
      {"code page 932", std::string("2\r\n") + kHyoujiSjis + "*.LZH\r\n" + kSoSjis + "*\r\n", 2, {"表示*.LZH", "ソ*"}},
      {"more than 500 patterns", many, 2, many_patterns},
  };
  for (const auto& c : cases) {
    PatternList list;
    Status s = ParsePatternFile(c.bytes, list);
    ASSERT_TRUE(s) << c.what << ": " << s.error;
    EXPECT_EQ(list.mode, c.mode) << c.what;
    EXPECT_EQ(list.patterns, c.patterns) << c.what;
  }
}

// One pattern that cannot be used makes the whole opening fail, naming it.
TEST(PatternFile, UnusablePatternFailsTheOpening) {
  const struct {
    std::string bytes;
    const char* named;
  } cases[] = {
      {"2\r\n*.TXT\r\n[A\r\n", "\"[A\""},
      {"2\r\n*.TXT,[z-a]\r\n", "\"[z-a]\""},
      {"2\r\n[Z-a]\r\n", "\"[Z-a]\""},  // a range only its upper-case form reverses
      {"2\r\nA\x85\x40.TXT\r\n", "\"A\xEF\xBF\xBD"},  // not code page 932: shown as U+FFFD
      {"2\r\n*.TXT\r\nA\x83", "\"A\xEF\xBF\xBD\""},   // half a character at the end
  };
  for (const auto& c : cases) {
    PatternList list;
    list.patterns = {"stale"};
    Status s = ParsePatternFile(c.bytes, list);
    EXPECT_EQ(s.kind, StoreError::Damaged) << c.named;
    EXPECT_NE(s.error.find(c.named), std::string::npos) << s.error;
    EXPECT_EQ(list.mode, 1) << c.named;
    EXPECT_TRUE(list.patterns.empty()) << c.named;  // never part of the list
  }
}

class PatternFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File(MaskFile f = MaskFile::Browser) const { return dir_.path() / MaskFileName(f); }
  std::string Bytes(MaskFile f = MaskFile::Browser) const { return ReadBytes(File(f)); }
  void Put(const std::string& bytes, MaskFile f = MaskFile::Browser) const { WriteBytes(File(f), bytes); }
  PatternList Read(MaskFile f = MaskFile::Browser) const {
    PatternList list;
    Status s = ReadPatternList(store_, f, list);
    EXPECT_TRUE(s) << s.error;
    return list;
  }
  // Every name in the data directory but the writers' lock.
  Strings Names() const {
    Strings names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (e.path().filename() != "catalog;lock") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  int Remove(std::string_view pattern, MaskFile f = MaskFile::Browser) const {
    int removed = -1;
    Status s = RemovePattern(store_, f, pattern, removed);
    EXPECT_TRUE(s) << s.error;
    return removed;
  }

  TempDir dir_;
  CatalogStore store_{dir_.str()};
};

TEST_F(PatternFileTest, FirstOpeningWritesTheModeLine) {
  for (bool missing : {true, false}) {
    if (missing) {
      std::filesystem::remove(File());
    } else {
      Put("");
    }
    PatternList list;
    list.mode = 3;  // the last mode loaded does not carry over
    ASSERT_TRUE(ReadPatternList(store_, MaskFile::Browser, list));
    EXPECT_EQ(list.mode, 1);
    EXPECT_EQ(std::filesystem::exists(File()), !missing);  // reading writes nothing
    ASSERT_TRUE(OpenPatternList(store_, MaskFile::Browser, list));
    EXPECT_EQ(list.mode, 1);
    EXPECT_TRUE(list.patterns.empty());
    EXPECT_EQ(Bytes(), "1\r\n");
    ASSERT_TRUE(SavePatternMode(store_, MaskFile::Browser, 1));
    EXPECT_EQ(Bytes(), "1\r\n");
  }
  // A file with content is left as it is.
  Put("2\n*.TXT");
  PatternList list;
  ASSERT_TRUE(OpenPatternList(store_, MaskFile::Browser, list));
  EXPECT_EQ(Bytes(), "2\n*.TXT");
  EXPECT_EQ(list.patterns, Strings{"*.TXT"});
}

TEST_F(PatternFileTest, AddingAndChoosingTheModeWriteCodePage932) {
  Put("");
  PatternList list;
  ASSERT_TRUE(OpenPatternList(store_, MaskFile::Duplicate, list));
  Strings added;
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Duplicate, "*.BAK", &added));
  EXPECT_EQ(added, Strings{"*.BAK"});
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Duplicate, "*.TMP"));
  EXPECT_EQ(Bytes(MaskFile::Duplicate), "1\r\n*.BAK\r\n*.TMP\r\n");  // each line written at once
  ASSERT_TRUE(SavePatternMode(store_, MaskFile::Duplicate, 3));
  EXPECT_EQ(Bytes(MaskFile::Duplicate), "3\r\n*.BAK\r\n*.TMP\r\n");
  EXPECT_EQ(Bytes(MaskFile::Browser), "");  // the other file is apart

  // Japanese text goes out as code page 932; a typed wave dash as the code
  // page's own.
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Duplicate, "表示*.LZH"));
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Duplicate, "A〜B", &added));
  EXPECT_EQ(added, Strings{"A～B"});
  EXPECT_EQ(Bytes(MaskFile::Duplicate),
            std::string("3\r\n*.BAK\r\n*.TMP\r\n") + kHyoujiSjis + "*.LZH\r\nA" + kWaveDashSjis + "B\r\n");
  EXPECT_EQ(Read(MaskFile::Duplicate).patterns, (Strings{"*.BAK", "*.TMP", "表示*.LZH", "A～B"}));

  // A missing file and one without its last line end get whole lines.
  std::filesystem::remove(File());
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, "*.TXT"));
  EXPECT_EQ(Bytes(), "1\r\n*.TXT\r\n");
  Put("2");
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, "*.TXT"));
  EXPECT_EQ(Bytes(), "2\r\n*.TXT\r\n");
  EXPECT_EQ(Names(), (Strings{"kankyo.dat", "kankyo5.dat"}));  // no temporary file left
}

TEST_F(PatternFileTest, ATypedLineIsKeptAsTypedUntilTheModeIsSaved) {
  Put("1\r\n");
  Strings added;
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, "A, B", &added));
  EXPECT_EQ(added, (Strings{"A", "B"}));
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, " \"C,D\" "));
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, "\" E \""));
  EXPECT_EQ(Bytes(), "1\r\nA, B\r\n \"C,D\" \r\n\" E \"\r\n");
  EXPECT_EQ(Read().patterns, (Strings{"A", "B", "C,D", " E "}));

  // One pattern a line, quoted where it would not read back as itself; a
  // stale temporary file adds nothing.
  WriteBytes(dir_.path() / kModeTempFile, "3\r\nSTALE\r\n");
  ASSERT_TRUE(SavePatternMode(store_, MaskFile::Browser, 2));
  EXPECT_EQ(Bytes(), "2\r\nA\r\nB\r\n\"C,D\"\r\n\" E \"\r\n");
  EXPECT_EQ(Read().patterns, (Strings{"A", "B", "C,D", " E "}));
  EXPECT_EQ(Names(), (Strings{"kankyo.dat"}));
}

// Saving the mode rewrites every line one pattern a line; whatever the
// commas, quotes and blanks, the file reads back as the same patterns.
TEST_F(PatternFileTest, RewrittenLinesReadBackAsTheSamePatterns) {
  const char* const pieces[] = {",", "\"", " ", "\t", "A", "*", "?", kSoSjis};
  std::mt19937 rng(9);
  for (int round = 0; round < 100; ++round) {
    std::string file = "1\r\n";
    for (int line = 0, lines = 1 + static_cast<int>(rng() % 4); line < lines; ++line) {
      for (int i = 0, n = static_cast<int>(rng() % 9); i < n; ++i) file += pieces[rng() % std::size(pieces)];
      file += "\r\n";
    }
    Put(file);
    const Strings before = Read().patterns;
    ASSERT_TRUE(SavePatternMode(store_, MaskFile::Browser, 2));
    PatternList after = Read();
    EXPECT_EQ(after.mode, 2);
    ASSERT_EQ(after.patterns, before) << file << "\nrewritten as\n" << Bytes();
  }
}

TEST_F(PatternFileTest, RemovingDropsEveryEqualPatternAndEveryEqualLine) {
  const std::string file = " 2 \r\n*.TXT\r\nA,B\r\n\"C,D\"\r\n*.TXT\r\n*.txt\r\nA,*.TXT\r\n";
  const struct {
    const char* pattern;
    int removed;
    std::string after;
  } cases[] = {
      // Both lines of a duplicate and the field of a line of two; the mode
      // line stays as it was, and *.txt is another pattern.
      {"*.TXT", 3, " 2 \r\nA\r\nB\r\n\"C,D\"\r\n*.txt\r\nA\r\n"},
      {"A", 2, " 2 \r\n*.TXT\r\nB\r\n\"C,D\"\r\n*.TXT\r\n*.txt\r\n*.TXT\r\n"},
      // A line equal whole to the text: typed with a comma, or quoted.
      {"A,B", 1, " 2 \r\n*.TXT\r\n\"C,D\"\r\n*.TXT\r\n*.txt\r\nA\r\n*.TXT\r\n"},
      {"\"C,D\"", 1, " 2 \r\n*.TXT\r\nA\r\nB\r\n*.TXT\r\n*.txt\r\nA\r\n*.TXT\r\n"},
      {"C,D", 1, " 2 \r\n*.TXT\r\nA\r\nB\r\n*.TXT\r\n*.txt\r\nA\r\n*.TXT\r\n"},
      {"*.DOC", 0, file},  // nothing matches: nothing written
  };
  for (const auto& c : cases) {
    Put(file);
    EXPECT_EQ(Remove(c.pattern), c.removed) << c.pattern;
    EXPECT_EQ(Bytes(), c.after) << c.pattern;
    EXPECT_EQ(Names(), (Strings{"kankyo.dat"})) << c.pattern;
  }

  // Code page 932 patterns are found, and bytes that are not code page 932
  // in another line are kept as they are.
  Put(std::string("3\r\n") + kHyoujiSjis + "*.LZH\r\nA\x85\x40\r\n*.TXT\r\n");
  EXPECT_EQ(Remove("表示*.LZH"), 1);
  EXPECT_EQ(Bytes(), "3\r\nA\x85\x40\r\n*.TXT\r\n");
  ASSERT_TRUE(SavePatternMode(store_, MaskFile::Browser, 1));
  EXPECT_EQ(Bytes(), "1\r\nA\x85\x40\r\n*.TXT\r\n");
  Put("");
  EXPECT_EQ(Remove("*.TXT"), 0);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(PatternFileTest, AddingRefusesWhatCouldNotBeReadBack) {
  Put("2\r\n*.TXT\r\n");
  const struct {
    const char* typed;
    const char* error;
  } cases[] = {
      {"[A", "\"[A\""},
      {"[z-a]", "\"[z-a]\""},
      {"*.TXT,[B", "\"[B\""},             // each field is read back alone
      {"[,]", "\"[\""},                   // one bracket pair as typed, two fields when read
      {"😀.TXT", "932"},                  // would be written as "?", which matches anything
      {"A\x80Z", "932"},                  // not UTF-8
      {"*.TXT\r\n*.DOC", "改行"},
      {"", "ファイル名がありません"},
      {" , ", "ファイル名がありません"},
  };
  for (const auto& c : cases) {
    Status s = AppendPattern(store_, MaskFile::Browser, c.typed);
    EXPECT_EQ(s.kind, StoreError::BadName) << c.typed;
    EXPECT_NE(s.error.find(c.error), std::string::npos) << c.typed << ": " << s.error;
    EXPECT_EQ(Bytes(), "2\r\n*.TXT\r\n") << c.typed;
  }
  EXPECT_EQ(SavePatternMode(store_, MaskFile::Browser, 4).kind, StoreError::BadName);
  EXPECT_EQ(SavePatternMode(store_, MaskFile::Browser, 0).kind, StoreError::BadName);
  EXPECT_EQ(Bytes(), "2\r\n*.TXT\r\n");
  // Brackets that make a sign literal are patterns like any other.
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, "[[]*[*]"));
  EXPECT_EQ(Read().patterns, (Strings{"*.TXT", "[[]*[*]"}));
}

// A write that fails at any step leaves the file as it was and no
// temporary file.
TEST_F(PatternFileTest, FailedWritesChangeNothing) {
  const std::string before = "2\r\n*.TXT\r\nA,B\r\n";
  const struct {
    const char* what;
    const char* temp;
    std::function<Status(const CatalogStore&)> write;
  } writes[] = {
      {"append", kModeTempFile, [](const CatalogStore& s) { return AppendPattern(s, MaskFile::Browser, "*.DOC"); }},
      {"remove", kRemoveTempFile,
       [](const CatalogStore& s) {
         int removed = 0;
         return RemovePattern(s, MaskFile::Browser, "*.TXT", removed);
       }},
      {"mode", kModeTempFile, [](const CatalogStore& s) { return SavePatternMode(s, MaskFile::Browser, 3); }},
  };
  for (const auto& w : writes) {
    // A read-only or full disk at the write of the temporary file and at
    // the rename.
    for (int err : {EROFS, ENOSPC}) {
      for (long step : {0L, 1L}) {
        Put(before);
        catalog::ops::SetFaultPlan({step, catalog::ops::FaultPlan::Mode::Fail, err});
        Status s = w.write(store_);
        catalog::ops::ClearFaultPlan();
        EXPECT_EQ(s.kind, StoreError::Io) << w.what << " " << step;
        EXPECT_NE(s.error.find(std::strerror(err)), std::string::npos) << s.error;
        EXPECT_EQ(Bytes(), before) << w.what << " " << step;
        EXPECT_EQ(Names(), Strings{"kankyo.dat"}) << w.what << " " << step;
      }
    }

    // The folder not flushed after the rename: the change is made, and the
    // error says so rather than that nothing changed.
    Put(before);
    catalog::ops::SetFaultPlan({2, catalog::ops::FaultPlan::Mode::Fail, EIO});
    Status late = w.write(store_);
    catalog::ops::ClearFaultPlan();
    EXPECT_NE(late.error.find("書き換えましたが"), std::string::npos) << w.what << ": " << late.error;
    EXPECT_NE(Bytes(), before) << w.what;
    EXPECT_EQ(Names(), Strings{"kankyo.dat"}) << w.what;

    // A folder where the temporary file must go.
    Put(before);
    std::filesystem::create_directory(dir_.path() / w.temp);
    Status s = w.write(store_);
    EXPECT_EQ(s.kind, StoreError::Io) << w.what;
    EXPECT_NE(s.error.find(w.temp), std::string::npos) << s.error;
    EXPECT_EQ(Bytes(), before) << w.what;
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / w.temp)) << w.what;
    std::filesystem::remove(dir_.path() / w.temp);

    // A real full disk: a file-size limit in a child, which reports back
    // through its exit status.
    Put(before);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit small = {8, 8};
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
      Status r = w.write(store_);
      _exit(r.kind == StoreError::Io && r.error.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << w.what << " " << status;
    EXPECT_EQ(Bytes(), before) << w.what;
    EXPECT_EQ(Names(), Strings{"kankyo.dat"}) << w.what;
  }
}

// A writer ended right after each of its steps, in a forked child: the file
// is as before or as after, `check` names a mode temporary left behind, and
// once the next writer has run nothing is left but the file.
TEST_F(PatternFileTest, AWriterKilledAtAnyStepLeavesNothingOnceTheNextHasRun) {
  const std::string before = "2\r\n*.TXT\r\nA,B\r\n";
  const struct {
    const char* what;
    MaskFile file;
    const char* temp;
    std::function<Status(const CatalogStore&)> write;
  } writes[] = {
      {"append", MaskFile::Browser, kModeTempFile,
       [](const CatalogStore& s) { return AppendPattern(s, MaskFile::Browser, "*.DOC"); }},
      {"dup append", MaskFile::Duplicate, kModeTempFile,
       [](const CatalogStore& s) { return AppendPattern(s, MaskFile::Duplicate, "*.DOC"); }},
      {"remove", MaskFile::Browser, kRemoveTempFile,
       [](const CatalogStore& s) {
         int removed = 0;
         return RemovePattern(s, MaskFile::Browser, "*.TXT", removed);
       }},
      {"mode", MaskFile::Browser, kModeTempFile,
       [](const CatalogStore& s) { return SavePatternMode(s, MaskFile::Browser, 3); }},
  };
  for (const auto& w : writes) {
    Put(before, w.file);
    ASSERT_TRUE(w.write(store_)) << w.what;
    const std::string after = Bytes(w.file);
    bool left_one = false;
    for (long n = 1;; ++n) {
      SCOPED_TRACE(std::string(w.what) + " ended after step " + std::to_string(n));
      std::filesystem::remove(File(MaskFile::Browser));
      std::filesystem::remove(File(MaskFile::Duplicate));
      Put(before, w.file);
      const int code = catalog::fixture::ExitCodeKilledAt(n, [&] { return static_cast<bool>(w.write(store_)); });
      ASSERT_NE(code, -1);
      const bool killed = code == catalog::ops::kFaultExitCode;
      if (!killed) {
        EXPECT_EQ(code, 0);
      }
      const std::string now = Bytes(w.file);
      EXPECT_TRUE(now == before || now == after) << now;

      const bool temp_left = std::filesystem::exists(dir_.path() / w.temp);
      left_one = left_one || temp_left;
      if (temp_left && std::string(w.temp) == kModeTempFile) {
        WriteBytes(dir_.path() / "filebase.dat", "");
        std::vector<std::string> findings;
        ASSERT_TRUE(catalog::CheckCatalog(store_, {}, findings));
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_NE(findings[0].find(kModeTempFile), std::string::npos) << findings[0];
        std::filesystem::remove(dir_.path() / "filebase.dat");
      }

      // The next writer, one that writes neither the file nor a temporary
      // name of its own: a removal that finds nothing to remove.
      int removed = -1;
      ASSERT_TRUE(RemovePattern(store_, w.file, "NOT THERE", removed));
      EXPECT_EQ(removed, 0);
      EXPECT_EQ(Names(), Strings{MaskFileName(w.file)});
      if (!killed) break;
      ASSERT_LT(n, 20);
    }
    EXPECT_TRUE(left_one) << w.what << ": no step left its temporary file, so the loop proves nothing";
  }
}


TEST_F(PatternFileTest, WritersWaitForTheCatalogLock) {
  Put("1\r\n");
  catalog::CatalogLock other;
  ASSERT_TRUE(other.Acquire(store_));
  EXPECT_EQ(AppendPattern(store_, MaskFile::Browser, "*.TXT").kind, StoreError::Busy);
  EXPECT_EQ(Bytes(), "1\r\n");
  other.Release();
  ASSERT_TRUE(AppendPattern(store_, MaskFile::Browser, "*.TXT"));
}

TEST(MaskSet, MatchesAnyPatternWhateverTheCase) {
  MaskSet set;
  ASSERT_TRUE(MaskSet::Compile({"*.txt", "ＡＢ*", "DATA##.*"}, set));
  EXPECT_EQ(set.size(), 3u);
  const std::pair<const char*, bool> names[] = {
      {"README.TXT", true}, {"readme.txt", true}, {"ａｂｃ", true},  {"DATA01.LZH", true},
      {"DATA1.LZH", false}, {"README", false},    {"TXT", false},   {"A.TXT.BAK", false},
  };
  for (auto [name, expected] : names) EXPECT_EQ(set.MatchesAny(name), expected) << name;

  Status s = MaskSet::Compile({"*.TXT", "[A"}, set);
  EXPECT_EQ(s.kind, StoreError::Damaged);
  EXPECT_NE(s.error.find("\"[A\""), std::string::npos) << s.error;
  EXPECT_TRUE(set.empty());
}

// The browser shows every file under modes 2 and 3 when there are no
// patterns; the duplicate search then checks no name under mode 2.
TEST(MaskSet, EachCallerAppliesItsMode) {
  const struct {
    int mode;
    Strings patterns;
    const char* name;
    bool browser, duplicate;
  } cases[] = {
      {1, {"*.TXT"}, "A.DOC", true, true},
      {2, {"*.TXT"}, "a.txt", true, true},
      {2, {"*.TXT"}, "A.DOC", false, false},
      {3, {"*.TXT"}, "A.TXT", false, false},
      {3, {"*.TXT"}, "A.DOC", true, true},
      {2, {"*.*"}, "README", false, false},  // *.* needs a full stop
      {1, {}, "A.DOC", true, true},
      {2, {}, "A.DOC", true, false},
      {3, {}, "A.DOC", true, true},
  };
  for (const auto& c : cases) {
    MaskSet set;
    ASSERT_TRUE(MaskSet::Compile(c.patterns, set));
    EXPECT_EQ(BrowserShows(c.mode, set, c.name), c.browser) << c.mode << " " << c.name;
    EXPECT_EQ(DuplicateSearchChecks(c.mode, set, c.name), c.duplicate) << c.mode << " " << c.name;
  }
}

}  // namespace
}  // namespace vu::browse
