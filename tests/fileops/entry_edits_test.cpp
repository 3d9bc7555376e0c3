// Rename, make directory and attributes, each a table of cases.
#include "fileops/entry_edits.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include "tests/fileops/child_process.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::fileops {
namespace {

using namespace vu::fileops::testing;
using fs::FsError;

// Each test starts with two small files of different contents, so a replaced file would show, and
// with an empty and a read-only folder.
class EntryEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(tmp_ / "a.txt", "a");
    Put(tmp_ / "b.txt", "b");
    sfs::create_directories(tmp_ / "empty");
    sfs::create_directories(tmp_ / "ro");
    chmod((tmp_ / "ro").c_str(), 0555);
  }
  TempDir tmp_;
  FaultFs fs_;
};

TEST_F(EntryEditsTest, RenameNeverReplaces) {
  struct Case { std::string from, to; FsError error; };
  // The rows run in order on one folder, so the order matters: "a.txt" is renamed to "A.txt" near
  // the end, and the rows that need it under its old name must come before.
  const Case cases[] = {
      {"a.txt", "b.txt", FsError::FileExists},
      {"a.txt", "empty", FsError::FileExists},  // not even an empty folder
      {"a.txt", "a.txt", FsError::FileExists},
      {"a.txt", "", FsError::PathNotFound},
      {"missing", "x", FsError::FileNotFound},
      {"a.txt", "A.txt", FsError::None},  // case only
      {"empty", "Empty2", FsError::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(RenameEntry(fs_, tmp_.path(), c.from, c.to), c.error);
  }
  EXPECT_EQ(Slurp(tmp_ / "A.txt"), "a");
  // Still "b", so the refused rename in the first row did not touch its target.
  EXPECT_EQ(Slurp(tmp_ / "b.txt"), "b");
  EXPECT_FALSE(sfs::exists(tmp_ / "a.txt"));
  EXPECT_TRUE(sfs::is_directory(tmp_ / "Empty2"));
}

TEST_F(EntryEditsTest, MakeDirectoryAndWhetherItsDialogCloses) {
  struct Case { std::string parent, name; FsError error; bool closes; };
  const Case cases[] = {
      {tmp_.path(), "new", FsError::None, true},
      {tmp_.path(), "a.txt", FsError::FileExists, true},
      {tmp_.path(), "empty", FsError::FileExists, true},
      {tmp_ / "missing", "x", FsError::PathNotFound, false},
      {tmp_ / "a.txt", "x", FsError::PathNotFound, false},  // a file as parent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent + " / " + c.name);
    FsError e = MakeDirectoryIn(fs_, c.parent, c.name);
    EXPECT_EQ(e, c.error);
    // The dialog stays open only where the parent was not found. It closes on success and also
    // when the name is already taken.
    EXPECT_EQ(MakeDirectoryCloses(e), c.closes);
  }
  EXPECT_TRUE(sfs::is_directory(tmp_ / "new"));
  // Asked directly as well, because the mount below may be refused and then the real error would
  // not come up.
  EXPECT_TRUE(MakeDirectoryCloses(FsError::PermissionDenied));
  // A read-only parent: a read-only bind mount, since root ignores mode bits.
  std::string ro = tmp_ / "ro";
  int status = InMountNamespace([&] {
    // Two calls are needed: Linux ignores MS_RDONLY while making a bind mount, so the flag has to
    // be set by a remount.
    if (mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      return kRefused;
    FsError e = MakeDirectoryIn(fs_, ro, "x");
    return e == FsError::PermissionDenied && MakeDirectoryCloses(e) ? 0 : 1;
  });
  // A refused mount does not skip the test, since the table above has already been checked.
  if (status != kRefused) {
    EXPECT_EQ(status, 0);
  }
  // A bind mount shows the same folder, so an x made in the child would still be here after the
  // mount has gone.
  EXPECT_FALSE(sfs::exists(ro + "/x"));
}

class AttributesTest : public EntryEditsTest {
 protected:
  void SetUp() override {
    EntryEditsTest::SetUp();
    // Writing the attribute also tests whether the disk can keep it. The base SetUp must run
    // first, as it makes a.txt, and a skip in SetUp keeps the test body from running.
    if (setxattr((tmp_ / "a.txt").c_str(), "user.DOSATTRIB", "0x0", 3, 0) != 0)
      GTEST_SKIP() << "no user extended attributes here";
    Put(tmp_ / "docs/inner.txt", "i");
    sfs::create_symlink("b.txt", tmp_ / "link");
  }
  unsigned Get(const std::string& name) {
    unsigned a = 0;
    fs::GetAttributes(tmp_ / name, a);
    // The directory bit is masked out so that a folder can be compared with the same value as a
    // file.
    return a & ~static_cast<unsigned>(fs::kDirectory);
  }
};

TEST_F(AttributesTest, TicksAreOrdAndOkSetsExactlyTheTickedSet) {
  // Each entry gets different bits, so the combined ticks show which entries contributed. Hidden
  // on a.txt with archive and read-only on b.txt must give all three.
  ASSERT_EQ(fs::SetAttributes(tmp_ / "a.txt", fs::kHidden), FsError::None);
  ASSERT_EQ(fs::SetAttributes(tmp_ / "b.txt", fs::kArchive | fs::kReadOnly), FsError::None);
  ASSERT_EQ(fs::SetAttributes(tmp_ / "docs", fs::kSystem), FsError::None);
  struct Case { std::vector<std::string> entries; unsigned ticks; };
  const Case cases[] = {
      {{"a.txt"}, fs::kHidden},
      {{"a.txt", "b.txt"}, fs::kHidden | fs::kArchive | fs::kReadOnly},
      {{" <docs>", "a.txt"}, fs::kSystem | fs::kHidden},  // the directory bit never ticks
      {{"link"}, 0},  // a link ticks nothing
      {{"missing"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AttributeTicks(fs_, tmp_.path(), c.entries), c.ticks);

  // The ticked set replaces the old one and is not added to it: a.txt had hidden and ends with
  // archive and system alone. The link comes last and fails with its own error, one result for
  // each entry in order.
  auto results = ApplyAttributes(fs_, tmp_.path(), {"a.txt", "b.txt", " <docs>", "link"},
                                 fs::kArchive | fs::kSystem);
  EXPECT_EQ(results, (std::vector<FsError>{FsError::None, FsError::None, FsError::None,
                                           FsError::PathFileAccess}));
  EXPECT_EQ(Get("a.txt"), unsigned{fs::kArchive | fs::kSystem});  // hidden cleared
  EXPECT_EQ(Get("b.txt"), unsigned{fs::kArchive | fs::kSystem});  // read-only cleared
  EXPECT_EQ(Get("docs"), unsigned{fs::kArchive | fs::kSystem});
  EXPECT_EQ(Get("docs/inner.txt"), 0u);  // a folder's contents are untouched
  EXPECT_TRUE(sfs::is_symlink(tmp_ / "link"));
}

TEST(AttributesWithoutXattrTest, ADiskWithoutStoredAttributesFailsThoseStepsOnly) {
  // ramfs keeps no user extended attributes; read-only alone needs none.
  TempDir tmp;
  int status = InMountNamespace([&] {
    // The new file system covers the temporary folder in the child alone, so the parent finds its
    // own folder empty and can remove it as usual.
    if (mount("none", tmp.path().c_str(), "ramfs", 0, nullptr) != 0) return kRefused;
    Put(tmp / "f", "f");
    FaultFs fs;
    bool hidden_fails = ApplyAttributes(fs, tmp.path(), {"f"}, fs::kHidden)[0] == FsError::Other;
    bool read_only_works = ApplyAttributes(fs, tmp.path(), {"f"}, fs::kReadOnly)[0] == FsError::None;
    // Read-only is the sole tick left, so the failed attempt to set hidden left no trace.
    bool ticks_none = AttributeTicks(fs, tmp.path(), {"f"}) == fs::kReadOnly;
    return hidden_fails && read_only_works && ticks_none ? 0 : 1;
  });
  if (status == kRefused) GTEST_SKIP() << "cannot mount in a private mount namespace here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vu::fileops
