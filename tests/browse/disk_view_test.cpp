// The disk browser's view of a disk over fixtures built from the layout
// tables: the tree in dir.dat order, DirEnd, the ranges of tree positions,
// the rows of a range, and where a damaged disk stops being shown.
#include "browse/disk_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/catalog/catalog_fixture.h"

namespace vu::browse {
namespace {

namespace sfs = std::filesystem;
using namespace catalog::fixture;
using catalog::DiskEntry;
using catalog::StoreError;

// The 3 and 4 agree with the disk that WriteSampleDisk lays down: three directories besides the
// root, and four file records. Tests that need a disagreement change a copy.
const DiskEntry kSample{kDiskNameUtf8, 3, 4, 1457664, 1000000, "FD", "1997/05/12"};

class DiskViewTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteSampleDisk(tmp_.path()); }
  void WriteDirs(const std::string& bytes) { WriteBytes(tmp_.path() / kDiskNameUtf8 / "dir.dat", bytes); }

  TempDir tmp_;
  catalog::CatalogStore store_{tmp_.str()};
};

// Flattens each node to "name<parent", where parent is an index into nodes: "BIN<1" lies under
// DOS. The root names itself, 0.
std::vector<std::string> Names(const DiskView& v) {
  std::vector<std::string> out;
  for (const auto& n : v.nodes) out.push_back(n.name + "<" + std::to_string(n.parent));
  return out;
}

TEST_F(DiskViewTest, TheTreeComesInRecordOrderWithTheLastRecordOfEachDirectory) {
  DiskView v;
  ASSERT_TRUE(OpenDiskView(store_, kSample, v));
  EXPECT_TRUE(v.whole());
  EXPECT_EQ(Names(v), (std::vector<std::string>{"Root<0", "DOS<0", "UTIL<0", "BIN<1"}));
  // Each value is the last file record of that directory, and the next directory starts one after
  // it. Root ends at 2 and so does DOS, which leaves DOS empty; UTIL then holds record 3 and BIN
  // record 4.
  EXPECT_EQ(v.dir_end, (std::vector<int>{2, 2, 3, 4}));

  struct Case {
    int position;
    RecordRange range;
  } cases[] = {{1, {1, 2}}, {0, {1, 2}}, {2, {3, 2}}, {3, {3, 3}}, {4, {4, 4}}, {5, {1, 0}}};
  // Positions count from 1, so position 2 is DOS with the empty range {3, 2}. Position 0 is
  // treated as the root, and 5, past the last node, gives the empty range {1, 0}.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(RangeOf(v, c.position), c.range);
  }

  std::vector<FileRow> rows;
  ASSERT_TRUE(ReadRows(store_, kSample.Name, RangeOf(v, 1), {}, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "README.TXT");
  EXPECT_EQ(rows[0].date, "97/05/12");
  EXPECT_EQ(rows[0].size, 1234);
  EXPECT_EQ(rows[1].name, "表示.LZH");
  EXPECT_EQ(rows[1].record, 2);
  ASSERT_TRUE(ReadRows(store_, kSample.Name, RangeOf(v, 3), {}, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "ソフトの一覧");
  // A directory without files, and a filter that keeps nothing.
  ASSERT_TRUE(ReadRows(store_, kSample.Name, RangeOf(v, 2), {}, rows));
  // rows held one entry from the call before, so this also shows that ReadRows replaces its output
  // and does not append.
  EXPECT_TRUE(rows.empty());
  ASSERT_TRUE(ReadRows(store_, kSample.Name, RangeOf(v, 1), [](std::string_view n) { return n == "README.TXT"; }, rows));
  ASSERT_EQ(rows.size(), 1u);
}

TEST_F(DiskViewTest, ADamagedTreeKeepsTheNodesBeforeTheDamageAndSaysWhere) {
  const std::string root = DirRecordBytes("a:", 2, 2, 0);
  // In the first case X is node 2 and names 2, itself, as parent. The tree stops there, and BIN
  // after it is not shown although its own parent, 1, would be valid.
  struct Case {
    const char* what;
    std::string dirs;
    int dir_count;
    std::vector<std::string> nodes;
    const char* stop;  // a piece of the reason
  } cases[] = {
      {"a parent not below its child", root + DirRecordBytes("DOS", 3, 2, 0) + DirRecordBytes("X", 1, 2, 2) +
                                            DirRecordBytes("BIN", 3, 4, 1),
       3, {"Root<0", "DOS<0"}, "3 件目"},
      {"fewer records than DirCount", root + DirRecordBytes("DOS", 3, 2, 0), 3, {"Root<0", "DOS<0"}, "2 件しか"},
      {"DirCount above the format", root, 2001, {"Root<0"}, "2001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDirs(c.dirs);
    DiskEntry e = kSample;
    e.DirCount = c.dir_count;
    DiskView v;
    // Damage inside the tree is no failure of the call: the nodes before it are usable, and the
    // reason is left in v.stop.
    ASSERT_TRUE(OpenDiskView(store_, e, v));
    EXPECT_EQ(Names(v), c.nodes);
    EXPECT_NE(v.stop.find(c.stop), std::string::npos) << v.stop;
  }
}

TEST_F(DiskViewTest, WhatCannotBeOpenedOrListed) {
  DiskEntry missing = kSample;
  missing.Name = "NOSUCH";
  DiskView v;
  EXPECT_EQ(OpenDiskView(store_, missing, v).kind, StoreError::NotFound);
  EXPECT_TRUE(v.nodes.empty());
  sfs::remove(tmp_.path() / kDiskNameUtf8 / "dir.dat");
  // Without dir.dat there is not even a root to show, so here the call does fail.
  EXPECT_FALSE(OpenDiskView(store_, kSample, v));

  // LastFile going down (UTIL) or past FileCount (BIN): those directories
  // cannot be listed, the others can.
  WriteDirs(DirRecordBytes("a:", 2, 2, 0) + DirRecordBytes("DOS", 3, 3, 0) + DirRecordBytes("UTIL", 4, 1, 0) +
            DirRecordBytes("BIN", 3, 9, 1));
  // The ranges become 1 to 2 for the root, 3 to 3 for DOS, 4 to 1 for UTIL and 2 to 9 for BIN.
  // UTIL runs backwards and BIN passes the four records on the disk. Position 9 has no node at
  // all, hence NotFound and not Damaged.
  ASSERT_TRUE(OpenDiskView(store_, kSample, v));
  EXPECT_TRUE(CheckRange(v, 1, kSample.FileCount));
  EXPECT_TRUE(CheckRange(v, 2, kSample.FileCount));
  EXPECT_EQ(CheckRange(v, 3, kSample.FileCount).kind, StoreError::Damaged);
  EXPECT_EQ(CheckRange(v, 4, kSample.FileCount).kind, StoreError::Damaged);
  EXPECT_EQ(CheckRange(v, 9, kSample.FileCount).kind, StoreError::NotFound);

  // file.dat shorter than the range: the rows read before it stay.
  WriteBytes(tmp_.path() / kDiskNameUtf8 / "file.dat", ReadBytes(tmp_.path() / kDiskNameUtf8 / "file.dat").substr(0, 330));
  std::vector<FileRow> rows;
  // The file now ends after 330 bytes, exactly one record, so reading record 2 fails while row 1
  // has already been delivered.
  EXPECT_FALSE(ReadRows(store_, kSample.Name, {1, 2}, {}, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "README.TXT");
}

}  // namespace
}  // namespace vu::browse
