/*
 * Checks the text form of a file list: how directory entries become rows, how rows are sorted, and
 * how sizes and times are printed. The row text is also the key back to the file, since EntryName
 * and EntryPath recover the name from it, so formatting and parsing have to agree. The tests need
 * no window and touch no disk.
 */
#include "filelist/listing.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

fs::DirEntry Dir(const char* name) { return {name, fs::kDirectory, 0, 0}; }
fs::DirEntry File(const char* name, std::uint64_t size = 0) { return {name, 0, size, 0}; }

std::vector<std::string> Texts(const std::vector<ListEntry>& l) {
  std::vector<std::string> out;
  for (const auto& e : l) out.push_back(e.text);
  return out;
}

TEST(Listing, EntryFormatNamesAndPaths) {
  EXPECT_EQ(EntryText(Dir("DOS")), " <DOS>");
  EXPECT_EQ(EntryText(File("README.TXT")), "README.TXT");
  EXPECT_TRUE(IsDirEntry(" <DOS>"));
  EXPECT_TRUE(IsDirEntry(" <..>"));
  // The leading blank is what marks a directory; angle brackets alone do not.
  EXPECT_FALSE(IsDirEntry("<DOS>"));
  EXPECT_FALSE(IsDirEntry("a <b>"));  // a file may be named like that
  EXPECT_EQ(EntryName(" <..>"), "..");
  EXPECT_EQ(EntryName(" <日本語>"), "日本語");
  EXPECT_EQ(EntryName("a.txt"), "a.txt");
  EXPECT_EQ(EntryPath("/home/u", " <sub>"), "/home/u/sub");
  EXPECT_EQ(EntryPath("/", "a.txt"), "/a.txt");
}

TEST(Listing, ParentFirstThenDirectoriesThenFilesCaseInsensitive) {
  auto l = BuildListing({File("b.txt"), Dir("zeta"), File("A.TXT"), Dir("-x"), File("a.txt"), Dir("Alpha")},
                        /*with_parent=*/true);
  // The input already has A.TXT before a.txt, so this order holds both for a stable sort and for
  // one that breaks ties by byte value.
  EXPECT_EQ(Texts(l), (std::vector<std::string>{" <..>", " <-x>", " <Alpha>", " <zeta>", "A.TXT", "a.txt",
                                                 "b.txt"}));
  EXPECT_TRUE(l[0].is_dir);
  EXPECT_EQ(Texts(BuildListing({File("x")}, /*with_parent=*/false)), std::vector<std::string>{"x"});
  EXPECT_TRUE(BuildListing({}, false).empty());
}

TEST(Listing, NamesThatAreNotUtf8KeepTheirBytes) {
  // A lone byte E9 or FF is not valid UTF-8. It must survive unchanged, since the path to the file
  // is built from this text.
  auto l = BuildListing({File("caf\xe9.txt"), Dir("d\xff")}, false);
  EXPECT_EQ(l[0].text, " <d\xff>");
  EXPECT_EQ(EntryName(l[0].text), "d\xff");
  EXPECT_EQ(l[1].text, "caf\xe9.txt");
}

TEST(Listing, LabelFormats) {
  struct { std::uint64_t bytes; const char* text; } bytes[] = {
      {0, "0Bytes"}, {999, "999Bytes"}, {12345, "12,345Bytes"}, {1234567890123, "1,234,567,890,123Bytes"}};
  for (auto c : bytes) EXPECT_EQ(FormatBytes(c.bytes), c.text);
  // One decimal, rounded to the nearest: 51 / 1024 = 0.0498 gives 0.0, and 52 / 1024 = 0.0508
  // gives 0.1.
  struct { std::int64_t bytes; const char* text; } kb[] = {
      {0, "0.0KBytes"}, {1536, "1.5KBytes"}, {51, "0.0KBytes"}, {52, "0.1KBytes"},
      {5LL << 40, "5,368,709,120.0KBytes"}, {-1536, "-1.5KBytes"}};
  for (auto c : kb) EXPECT_EQ(FormatKBytes(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(FormatMBytes(0), "0.00MBytes");
  // 1023.5 x 1048576 = 1073217536.
  EXPECT_EQ(FormatMBytes(1073217536), "1,023.50MBytes");
  EXPECT_EQ(FormatMBytes(4ULL << 40), "4,194,304.00MBytes");
}

TEST(Listing, DateTimeIsLocalTime) {
  // The tests run with TZ=Asia/Tokyo (UTC+9, no daylight saving).
  EXPECT_EQ(FormatDateTime(863405108), "1997/05/12 11:45:08");
  // Midnight UTC is 9 o'clock in Tokyo, and the hour has no leading zero.
  EXPECT_EQ(FormatDateTime(0), "1970/01/01 9:00:00");
}

}  // namespace
}  // namespace vu
