/*
 * Checks the running count and byte total of marked entries, which live in SharedState and not in
 * the list. CountToggle adjusts them by one entry at a time, while SelectAllOrNone sets them for
 * the whole list, so the two must be able to follow each other in any order.
 */
#include "filelist/selection.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

std::vector<ListEntry> SubdirWithThreeFiles() {
  return BuildListing({{"sub", fs::kDirectory, 0, 0}, {"a", 0, 100, 0}, {"b", 0, 200, 0}, {"c", 0, 300, 0}},
                      /*with_parent=*/true);
}

TEST(Selection, MarkAndUnmarkFollowEachToggle) {
  SharedState s;
  auto l = SubdirWithThreeFiles();  // " <..>", " <sub>", a, b, c
  CountToggle(s, l[2], true);
  EXPECT_EQ(s.SelectedCount, 1);
  EXPECT_EQ(s.SelectedBytes, 100);
  CountToggle(s, l[1], true);  // a directory counts, adds no bytes
  EXPECT_EQ(s.SelectedCount, 2);
  EXPECT_EQ(s.SelectedBytes, 100);
  CountToggle(s, l[2], false);
  EXPECT_EQ(s.SelectedCount, 1);
  EXPECT_EQ(s.SelectedBytes, 0);
  CountToggle(s, l[0], true);  // the parent changes nothing
  CountToggle(s, l[0], false);
  EXPECT_EQ(s.SelectedCount, 1);
  EXPECT_EQ(s.SelectedBytes, 0);
}

// Selecting all gives 5, for the parent, the directory and three files, although a single toggle
// of the parent counts nothing.
TEST(Selection, SelectAllCountsParentAndDirectoriesThenAlternates) {
  SharedState s;
  auto l = SubdirWithThreeFiles();
  // The flag passed in is the state before the call and the result is the state after it; the
  // caller keeps it between calls.
  EXPECT_TRUE(SelectAllOrNone(s, false, l));
  EXPECT_EQ(s.SelectedCount, 5);
  EXPECT_EQ(s.SelectedBytes, 600);
  // Single marks in between do not break the alternation.
  CountToggle(s, l[3], false);
  EXPECT_FALSE(SelectAllOrNone(s, true, l));
  EXPECT_EQ(s.SelectedCount, 0);
  EXPECT_EQ(s.SelectedBytes, 0);
}

TEST(Selection, LargeCountsAndTotalsStayExact) {
  SharedState s;
  std::vector<fs::DirEntry> files;
  for (int i = 0; i < 40000; ++i) files.push_back({"f" + std::to_string(i), 0, 3ULL << 30, 0});
  auto l = BuildListing(files, false);
  SelectAllOrNone(s, false, l);
  EXPECT_EQ(s.SelectedCount, 40000);
  // The total is 128849018880000 bytes, far past 32 bits, and the count is past the 16-bit limit
  // of 32767.
  EXPECT_EQ(s.SelectedBytes, 40000LL * (3LL << 30));
  for (int i = 0; i < 35000; ++i) CountToggle(s, l[static_cast<size_t>(i)], false);
  EXPECT_EQ(s.SelectedCount, 5000);
  // 5000 files remain, each of 3 GiB or 3145728 KBytes, which makes 15728640000.
  EXPECT_EQ(FormatKBytes(s.SelectedBytes), "15,728,640,000.0KBytes");
}

}  // namespace
}  // namespace vu
