// The viewer's file: which encoding and line end a file is taken to have,
// the bytes a save writes back, and which files are shown at all.
#include "viewer/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/fileops/child_process.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::viewer {
namespace {

using fileops::testing::InChild;
using fileops::testing::Put;
using fileops::testing::TempDir;
namespace sfs = std::filesystem;

struct DecodeCase {
  const char* name;
  std::string bytes;
  Encoding encoding;
  LineEnd line_end;
  bool read_only;
  std::string text;   // as the box shows it
  std::string saved;  // what saving the text unchanged writes
};

TEST(TextFileTest, DecodesAndEncodesBackInTheFilesOwnForm) {
  // The saved column shows that a save adds one line break even after a final break: "あい\nabc\n"
  // goes out with two. Without a break to copy, code page 932 text gets CR LF and UTF-8 text gets
  // LF. In the read-only rows the text and saved columns are not compared.
  const DecodeCase cases[] = {
      {"cp932 crlf", "\x82\xa0\x82\xa2\r\nabc", Encoding::Cp932, LineEnd::CrLf, false, "あい\nabc",
       "\x82\xa0\x82\xa2\r\nabc\r\n"},
      {"cp932 half-width kana", "\xb1\xb2\n", Encoding::Cp932, LineEnd::Lf, false, "ｱｲ\n", "\xb1\xb2\n\n"},
      {"utf-8 lf", "あい\nabc\n", Encoding::Utf8, LineEnd::Lf, false, "あい\nabc\n", "あい\nabc\n\n"},
      {"utf-8 cr", "é\rx", Encoding::Utf8, LineEnd::Cr, false, "é\nx", "é\rx\r"},
      {"utf-8 crlf with a mark", "\xEF\xBB\xBF" "a\r\n", Encoding::Utf8, LineEnd::CrLf, false,
       "\xEF\xBB\xBF" "a\n", "\xEF\xBB\xBF" "a\r\n\r\n"},
      {"mixed: the first break wins", "a\nb\r\nc\rd", Encoding::Cp932, LineEnd::Lf, false, "a\nb\nc\nd",
       "a\nb\nc\nd\n"},
      {"ascii without breaks", "abc", Encoding::Cp932, LineEnd::CrLf, false, "abc", "abc\r\n"},
      {"utf-8 without breaks", "日本", Encoding::Utf8, LineEnd::Lf, false, "日本", "日本\n"},
      {"empty", "", Encoding::Cp932, LineEnd::CrLf, false, "", "\r\n"},
      {"a lone lead byte", "ab\x82", Encoding::Cp932, LineEnd::CrLf, true, "ab\uFFFD", ""},
      {"a broken pair", "\x82\x20x\r\n", Encoding::Cp932, LineEnd::CrLf, true, "", ""},
      {"an unassigned byte", "\xff\n", Encoding::Cp932, LineEnd::Lf, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextFile f = DecodeText(c.bytes);
    EXPECT_EQ(f.encoding, c.encoding);
    EXPECT_EQ(f.line_end, c.line_end);
    EXPECT_EQ(f.read_only, c.read_only);
    if (c.read_only) continue;  // never written back
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(EncodeText(f.text, f.encoding, f.line_end), c.saved);
    // Saved and read again: the same form, one more line break.
    const TextFile again = DecodeText(c.saved);
    // The line end is left out here, and the text has grown by one break: "abc" is saved as
    // "abc\r\n" and reads back as "abc\n".
    EXPECT_EQ(again.encoding, c.encoding);
    EXPECT_EQ(again.text, c.text + "\n");
  }
}

TEST(TextFileTest, TellsWhichTextsLoseCharactersInTheirEncoding) {
  struct Case {
    const char* text;
    Encoding encoding;
    bool loses;
    std::string saved;
  } cases[] = {
      {"かな漢字ｶﾅ", Encoding::Cp932, false, "\x82\xa9\x82\xc8\x8a\xbf\x8e\x9a\xb6\xc5\r\n"},
      {"〜", Encoding::Cp932, false, "\x81\x60\r\n"},  // typed wave dash: the code page's own
      {"a한b", Encoding::Cp932, true, "a?b\r\n"},
      {"a한b", Encoding::Utf8, false, "a한b\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The loss is asked for separately because EncodeText still delivers bytes: the Hangul
    // syllable becomes "?" in code page 932, while UTF-8 keeps it.
    EXPECT_EQ(LosesCharacters(c.text, c.encoding), c.loses);
    EXPECT_EQ(EncodeText(c.text, c.encoding, LineEnd::CrLf), c.saved);
  }
}

class LoadTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(LoadTest, ShowsOnlyRegularFilesUnderTheLimit) {
  // The limit is exclusive: a file of exactly kMaxViewBytes is already too large, so the last size
  // shown is one byte less.
  Put(dir_ / "39999", std::string(kMaxViewBytes - 1, 'a'));
  Put(dir_ / "40000", std::string(kMaxViewBytes, 'a'));
  Put(dir_ / "40001", std::string(kMaxViewBytes + 1, 'a'));
  sfs::create_directory(dir_ / "folder");
  // Opening a FIFO that has no writer normally blocks, so the load must refuse it without waiting
  // or the test would hang.
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0644), 0);
  // A device reports no useful size and this one never ends, so a size check alone would not stop
  // the load.
  sfs::create_symlink("/dev/zero", dir_ / "zero");
  sfs::create_symlink(dir_ / "39999", dir_ / "link");
  sfs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  const struct {
    const char* name;
    LoadStatus status;
  } cases[] = {
      {"39999", LoadStatus::Ok},           {"40000", LoadStatus::TooLarge},
      {"40001", LoadStatus::TooLarge},     {"link", LoadStatus::Ok},
      {"missing", LoadStatus::CannotOpen}, {"folder", LoadStatus::CannotOpen},
      {"pipe", LoadStatus::CannotOpen},    {"zero", LoadStatus::CannotOpen},
      {"dangling", LoadStatus::CannotOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile f;
    EXPECT_EQ(LoadTextFile(dir_ / c.name, f), c.status);
    if (c.status == LoadStatus::Ok) {
      // Both Ok cases reach the same file, and its single-byte letters without line breaks decode
      // to as many bytes as were read.
      EXPECT_EQ(f.text.size(), kMaxViewBytes - 1);
    }
  }
}

TEST_F(LoadTest, AFileTheUserMayNotReadIsNotShown) {
  Put(dir_ / "secret", "text");
  // The directory stays open to other users, so the refusal comes from the file's own mode and not
  // from the path to it.
  chmod(dir_.path().c_str(), 0755);
  chmod((dir_ / "secret").c_str(), 0);
  // Root reads anything: the check runs as another user then.
  const int status = InChild([&] {
    // The group goes first, since a process that has given up root may no longer change it. Result
    // 2 means the user could not be switched, 1 that the load did not refuse the file.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    TextFile f;
    return LoadTextFile(dir_ / "secret", f) == LoadStatus::CannotOpen ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(LoadTest, TellsAFileChangedSinceItWasRead) {
  const std::string path = dir_ / "f";
  const struct {
    const char* name;
    std::function<void()> change;
    bool changed;
  } cases[] = {
      {"untouched", [] {}, false},
      {"other size", [&] { Put(path, "longer text"); }, true},
      {"same size, other time",
       [&] {
         // "TEXT" is as long as "text", so the size cannot tell. The modification time is set to a
         // fixed past second, because two quick writes could otherwise share a timestamp; the
         // access time is left alone.
         Put(path, "TEXT");
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       true},
      {"replaced by another file", [&] {
         // Size and content equal the old file's, so the stamp has to notice the replacement by
         // something else.
         Put(path + ".new", "text");
         sfs::rename(path + ".new", path);
       }, true},
      {"gone", [&] { sfs::remove(path); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round writes the file anew, because the case before may have altered, replaced or
    // removed it.
    Put(path, "text");
    TextFile f;
    ASSERT_EQ(LoadTextFile(path, f), LoadStatus::Ok);
    c.change();
    EXPECT_EQ(ChangedOnDisk(path, f.stamp), c.changed);
  }
}

}  // namespace
}  // namespace vu::viewer
