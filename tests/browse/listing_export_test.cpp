// The three listings byte for byte, their sorts, the browser's file-name
// rule, the export file (code page 932, whole or not at all) and the
// clipboard text.
#include "browse/listing_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/catalog/catalog_fixture.h"

namespace vu::browse {
namespace {

using catalog::fixture::ReadBytes;
using catalog::fixture::TempDir;
using catalog::fixture::WriteBytes;

// Being a std::string, it lets the literals after it be joined with + in the expected texts; two
// bare literals could not be.
const std::string kSep = "==========================================================\r\n";

// The 25-character name of the browser example and its first 18 characters.
const std::string kLong = "ABCDEFGHIJKLMNOPQRSTUVWXY.TXT";
const std::string kLong18 = "ABCDEFGHIJKLMNOPQR";

// The leading "Root" becomes a single backslash in the header. AUTOEXEC.BAT has 12 characters, so
// 8 blanks fill its column, and they stay at the end of the line even though the title is empty.
TEST(DirectoryListing, RootOfADiskAsTheBrowserShowsIt) {
  std::string text = DirectoryListing("CD01", "Root", {{"AUTOEXEC.BAT", ""}, {kLong, "長い名前のファイル"}});
  EXPECT_EQ(text, kSep + "ディスク名　：CD01\r\n" + "ディレクトリ：\\\r\n" + kSep +
                      "AUTOEXEC.BAT        \r\n" + kLong18 + "  長い名前のファイル\r\n");
}

// Only "Root" is dropped, so "Root\DOS\BIN" prints as "\DOS\BIN" with no backslash at the end.
// Z.EXE stays ahead of A.EXE: this listing must not sort, unlike the search and duplicate
// listings.
TEST(DirectoryListing, SubdirectoryWithoutRootAndRowsInTheGivenOrder) {
  std::string text = DirectoryListing("DOSツール", "Root\\DOS\\BIN", {{"Z.EXE", "終わり"}, {"A.EXE", ""}});
  EXPECT_EQ(text, kSep + "ディスク名　：DOSツール\r\n" + "ディレクトリ：\\DOS\\BIN\r\n" + kSep +
                      "Z.EXE               終わり\r\n" + "A.EXE               \r\n");
}

// The separator that closes the header is printed even when no row follows it.
TEST(DirectoryListing, EmptyDirectoryGivesTheHeaderAlone) {
  EXPECT_EQ(DirectoryListing("CD01", "Root\\EMPTY", {}),
            kSep + "ディスク名　：CD01\r\n" + "ディレクトリ：\\EMPTY\r\n" + kSep);
}

// The cut is at 18 rather than 20 so that at least two blanks stand between name and title: 18
// characters get two blanks, and 19 lose their last one and get the same two. Full-width and
// half-width characters count as one each, so neither bytes nor display cells may be used for the
// width.
TEST(NameColumn, PadsToTwentyOrCutsToEighteenCountingCharacters) {
  struct Case {
    std::string name, column;
  } cases[] = {
      {"", std::string(20, ' ')},
      {"A", "A" + std::string(19, ' ')},
      {std::string(18, 'x'), std::string(18, 'x') + "  "},
      {std::string(19, 'x'), std::string(18, 'x') + "  "},
      {kLong, kLong18 + "  "},
      // Ten kanji are ten characters (thirty bytes): ten blanks follow.
      {"一二三四五六七八九十", "一二三四五六七八九十" + std::string(10, ' ')},
      {"一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四五六七八  "},
      {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ.TXT", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂ  "},
  };
  for (const auto& c : cases) EXPECT_EQ(NameColumn(c.name), c.column) << c.name;
}

SearchRow Row(std::string name, std::string disk, std::string dir, std::string title = "") {
  return {std::move(name), std::move(disk), std::move(dir), std::move(title)};
}

// Rows are grouped by disk, then directory, then name, whatever order they come in. An empty line
// separates directory blocks and comes before the next disk's separator, but none follows the last
// block.
TEST(SearchListing, HitsOnTwoDisksStartABlockPerDiskAndALinePerDirectory) {
  std::vector<SearchRow> rows = {
      Row("B.TXT", "DISK2", "\\", "二枚目"),     Row("C.DOC", "DISK1", "\\DOC\\", "文書"),
      Row("A.TXT", "DISK1", "\\DOC\\", ""),     Row("Z.TXT", "DISK1", "\\", "根"),
      Row("A.TXT", "DISK2", "\\SUB\\", "下"),
  };
  std::string text = SearchListing(rows);
  EXPECT_EQ(text, kSep + "ディスク名：DISK1\r\n" + kSep + "ディレクトリ：\\\r\n" +
                      "Z.TXT               根\r\n" + "\r\n" + "ディレクトリ：\\DOC\\\r\n" +
                      "A.TXT               \r\n" + "C.DOC               文書\r\n" + "\r\n" + kSep +
                      "ディスク名：DISK2\r\n" + kSep + "ディレクトリ：\\\r\n" + "B.TXT               二枚目\r\n" +
                      "\r\n" + "ディレクトリ：\\SUB\\\r\n" + "A.TXT               下\r\n");
  // The list keeps the sorted order.
  std::vector<std::string> order;
  // Joining disk, directory and name shows the whole sort key in one string. SearchListing has
  // reordered the caller's vector, so a view that holds these rows sees them move.
  for (const auto& r : rows) order.push_back(r.disk + r.directory + r.name);
  EXPECT_EQ(order, (std::vector<std::string>{"DISK1\\Z.TXT", "DISK1\\DOC\\A.TXT", "DISK1\\DOC\\C.DOC",
                                             "DISK2\\B.TXT", "DISK2\\SUB\\A.TXT"}));
}

TEST(SearchListing, SortsByCodeUnitAndKeepsTiesInTheirOrder) {
  // Upper case sorts before lower case, and a character past U+FFFF before
  // a full-width letter, as in the list views; rows alike in name, directory
  // and disk keep the order they had.
  std::vector<SearchRow> rows = {
      Row("b", "D", "\\", "1"), Row("B", "D", "\\", "2"), Row("Ａ", "D", "\\", "3"),
      Row("𠀋", "D", "\\", "4"), Row("b", "D", "\\", "5"), Row("B", "D", "\\", "6"),
  };
  std::vector<std::size_t> order = SearchListingOrder(rows);
  // Each entry is an index into the rows as given. U+2000B starts with the UTF-16 unit D840, below
  // FF21 for the full-width letter, so row 3 comes before row 2. Comparing UTF-8 bytes would
  // reverse them, as F0 is above EF.
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 5, 0, 4, 3, 2}));
  SearchListing(rows);
  std::string titles;
  for (const auto& r : rows) titles += r.title;
  // The titles number the input rows from 1, so the index order 1, 5, 0, 4, 3, 2 reads as
  // "261543".
  EXPECT_EQ(titles, "261543");

  // Enough rows that an unstable sort would mix the ties up.
  std::vector<SearchRow> many;
  std::vector<std::size_t> expected_upper, expected_lower;
  for (std::size_t i = 0; i < 64; ++i) {
    // Every third row is upper case, which gives 22 "B" rows and 42 "b" rows with their ties
    // interleaved in the input.
    bool upper = i % 3 == 0;
    many.push_back(Row(upper ? "B" : "b", "D", "\\", std::to_string(i)));
    (upper ? expected_upper : expected_lower).push_back(i);
  }
  std::vector<std::size_t> expected = expected_upper;
  expected.insert(expected.end(), expected_lower.begin(), expected_lower.end());
  EXPECT_EQ(SearchListingOrder(many), expected);
  // Disk and directory are the same in all rows, so the name alone decides and both orders must
  // agree, although they rank the three keys differently.
  EXPECT_EQ(DuplicateListingOrder(many), expected);
}

TEST(SearchListing, OneRowAndNoRows) {
  std::vector<SearchRow> one = {Row("README.TXT", "CD01", "\\", "説明")};
  EXPECT_EQ(SearchListing(one), kSep + "ディスク名：CD01\r\n" + kSep + "ディレクトリ：\\\r\n" +
                                    "README.TXT          説明\r\n");
  std::vector<SearchRow> none;
  // No rows give an empty text, without even a separator.
  EXPECT_EQ(SearchListing(none), "");
  EXPECT_EQ(DuplicateListing(none), "");
}

// The disk is printed once for its run of rows, with each directory indented by three blanks below
// it. The titles t1 to t3 do not appear in this listing.
TEST(DuplicateListing, OneNameOnTwoDisks) {
  std::vector<SearchRow> rows = {
      Row("README.TXT", "B", "\\DOC\\", "t1"),
      Row("README.TXT", "A", "\\SRC\\", "t2"),
      Row("README.TXT", "A", "\\", "t3"),
  };
  EXPECT_EQ(DuplicateListing(rows), kSep + "ファイル名：README.TXT\r\n" + kSep + "A\r\n" + "   \\\r\n" +
                                        "   \\SRC\\\r\n" + "B\r\n" + "   \\DOC\\\r\n");
}

// Rows 3 and 4 are alike in every field; both are printed and they keep their input order. An
// empty line comes only between name blocks, not between the disks of one name.
TEST(DuplicateListing, EachNameStartsABlockAndRowsRunByNameDiskDirectory) {
  std::vector<SearchRow> rows = {
      Row("B.EXE", "X", "\\2\\"), Row("A.EXE", "Y", "\\"), Row("B.EXE", "X", "\\1\\"),
      Row("A.EXE", "X", "\\"),    Row("A.EXE", "X", "\\"),
  };
  EXPECT_EQ(DuplicateListingOrder(rows), (std::vector<std::size_t>{3, 4, 1, 2, 0}));
  EXPECT_EQ(DuplicateListing(rows), kSep + "ファイル名：A.EXE\r\n" + kSep + "X\r\n" + "   \\\r\n" + "   \\\r\n" +
                                        "Y\r\n" + "   \\\r\n" + "\r\n" + kSep + "ファイル名：B.EXE\r\n" + kSep +
                                        "X\r\n" + "   \\1\\\r\n" + "   \\2\\\r\n");
}

// Only the end of the whole string counts: a folder called a.txt does not help the file inside it,
// and "listtxt" lacks the full stop. A bare ".txt" is left alone, though std::filesystem would see
// no extension in it.
TEST(BrowserListingFileName, AppendsTxtUnlessTheNameEndsInItInAnyCase) {
  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"LIST", "LIST.TXT"},
      {"list.txt", "list.txt"},
      {"/home/u/List.Txt", "/home/u/List.Txt"},
      {".txt", ".txt"},
      {"LIST.TXT.BAK", "LIST.TXT.BAK.TXT"},
      {"/home/u/a.txt/list", "/home/u/a.txt/list.TXT"},
      {"一覧", "一覧.TXT"},
      {"list.ｔｘｔ", "list.ｔｘｔ.TXT"},  // full-width letters are not ".TXT"
      {"listtxt", "listtxt.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(BrowserListingFileName(c.chosen), c.written) << c.chosen;
}

class ListingFileTest : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return (dir_.path() / name).string(); }
  // Lists the top level of the directory, hidden names included, so a leftover temporary file
  // makes the comparison fail. The sort is needed because directory_iterator promises no order.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  TempDir dir_;
};

const std::string kText = "ディスク名　：表示\r\n😀\r\n";
// ディ ス ク 名 U+3000 ： 表 示, then "?" for the character code page 932 lacks.
const std::string kBytes =
    "\x83\x66\x83\x42\x83\x58\x83\x4e\x96\xbc\x81\x40\x81\x46\x95\x5c\x8e\xa6\r\n?\r\n";

TEST_F(ListingFileTest, WritesCodePage932AndReplacesAFileKeepingItsMode) {
  ASSERT_TRUE(WriteListingFile(P("LIST.TXT"), kText));
  EXPECT_EQ(ReadBytes(P("LIST.TXT")), kBytes);
  // The old content is far longer than the three new bytes, so any tail left from it would show in
  // the comparison.
  WriteBytes(P("old.txt"), std::string(5000, 'x'));
  ASSERT_EQ(chmod(P("old.txt").c_str(), 0640), 0);
  ASSERT_TRUE(WriteListingFile(P("old.txt"), "A\r\n"));
  EXPECT_EQ(ReadBytes(P("old.txt")), "A\r\n");
  struct stat st;
  ASSERT_EQ(stat(P("old.txt").c_str(), &st), 0);
  // The mask 07777 drops the file-type bits of st_mode and keeps the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"LIST.TXT", "old.txt"}));
}

TEST_F(ListingFileTest, NewFileTakesTheUmaskAndALinkStaysALink) {
  // The umask belongs to the whole process, so the old value is put back after the write. A new
  // file gets 0666 without the bits of 022, which is 0644; the 0600 that mkstemp gives would fail
  // here.
  mode_t old = umask(022);
  ASSERT_TRUE(WriteListingFile(P("new.txt"), "x\r\n"));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(P("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  std::filesystem::create_directory(dir_.path() / "real");
  WriteBytes(P("real/target.txt"), "old");
  // The link's target is relative to the link's own folder, not to the working directory. A rename
  // onto the link's own path would replace the link and leave target.txt with "old".
  std::filesystem::create_symlink("real/target.txt", dir_.path() / "link.txt");
  ASSERT_TRUE(WriteListingFile(P("link.txt"), "new\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(ReadBytes(P("real/target.txt")), "new\r\n");
}

TEST_F(ListingFileTest, RefusedTargetsStayAsTheyWereAndLeaveNoTemporary) {
  std::filesystem::create_directory(dir_.path() / "folder");
  WriteBytes(P("folder/inside"), "keep");
  WriteBytes(P("readonly.txt"), "keep");
  // Replacing a file by rename needs write permission on the folder only, so the file's own mode
  // has to be honoured separately for this case to be refused.
  ASSERT_EQ(chmod(P("readonly.txt").c_str(), 0444), 0);
  struct Case {
    std::string path;
    const char* cause;
  } cases[] = {
      {P("folder"), "アクセスエラー"},
      {P("readonly.txt"), "許可されていません"},
      {P("missing/LIST.TXT"), "パスが見つかりません"},
      {P("readonly.txt/LIST.TXT"), "パスが見つかりません"},  // a file where its folder should be
  };
  for (const auto& c : cases) {
    catalog::Status s = WriteListingFile(c.path, kText);
    EXPECT_FALSE(s) << c.path;
    // The message must name the path the caller gave as well as the cause, since the user sees
    // which file was refused only from it.
    EXPECT_NE(s.error.find(c.path), std::string::npos) << s.error;
    EXPECT_NE(s.error.find(c.cause), std::string::npos) << s.error;
  }
  EXPECT_EQ(ReadBytes(P("folder/inside")), "keep");
  EXPECT_EQ(ReadBytes(P("readonly.txt")), "keep");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "readonly.txt"}));
}

TEST_F(ListingFileTest, FullDiskKeepsTheOldFileWholeAndLeavesNoTemporary) {
  WriteBytes(P("LIST.TXT"), "old listing\r\n");
  // In a child: a file-size limit makes writes past 1 KB fail as a full disk.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, so
    // WriteListingFile can return its error.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = {1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    std::string big;
    // Each line is ten two-byte characters and a line end, 22 bytes in code page 932; 200 lines
    // make 4400 bytes, well past the limit of 1024.
    for (int i = 0; i < 200; ++i) big += "ＡＢＣＤＥＦＧＨＩＪ\r\n";
    catalog::Status s = WriteListingFile(P("LIST.TXT"), big);
    if (s) _exit(1);
    // _exit skips destructors and exit handlers, so the child neither runs the clean-up of objects
    // copied from the parent nor carries on with the test run. Its result reaches the parent only
    // through the exit code.
    _exit(s.error.find("ディスクの空きが足りません") != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WEXITSTATUS has a meaning only after a normal exit; a child ended by a signal stops the test
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: another error, 3: no limit";
  EXPECT_EQ(ReadBytes(P("LIST.TXT")), "old listing\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"LIST.TXT"}));
}

TEST_F(ListingFileTest, ClipboardHoldsTheFileTextAndItsBytes) {
  std::vector<SearchRow> rows = {Row("表示.LZH", "DOSツール", "\\", "～の一覧"), Row("A", "B", "\\")};
  std::string text = SearchListing(rows);
  ASSERT_TRUE(WriteListingFile(P("L.TXT"), text));
  ClipboardListing c = MakeClipboardListing(text);
  // The clipboard bytes must equal the file's, so that pasting and opening the file give the same
  // listing.
  EXPECT_EQ(c.shift_jis, ReadBytes(P("L.TXT")));
  EXPECT_EQ(c.text, text);  // every character of this text is in code page 932
  EXPECT_TRUE(c.text.ends_with("\r\n"));
  EXPECT_STREQ(kShiftJisMimeType, "text/plain;charset=Shift_JIS");

  ClipboardListing lossy = MakeClipboardListing(kText);
  EXPECT_EQ(lossy.shift_jis, kBytes);
  // The Unicode text also carries the "?", so both clipboard forms hold the same characters and a
  // paste does not depend on which one the receiver picks.
  EXPECT_EQ(lossy.text, "ディスク名　：表示\r\n?\r\n");
}

}  // namespace
}  // namespace vu::browse
