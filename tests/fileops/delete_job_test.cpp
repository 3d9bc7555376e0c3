// Deleting the snapshot: whole trees, links, read-only files, mount points
// and 中止.
#include "fileops/jobs.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "tests/fileops/child_process.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/job_runner.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::fileops {
namespace {

using namespace vu::fileops::testing;
using fs::FsError;

// Only a source tree is needed here, since a delete has no destination. Entries are written in
// list form, as for a copy.
class DeleteJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = tmp_ / "src";
    MakeSampleTree(src_);
  }
  DeleteJob Delete(const std::vector<std::string>& entries) { return DeleteJob(fs_, src_, entries); }
  TempDir tmp_;
  std::string src_;
  FaultFs fs_;
};

TEST_F(DeleteJobTest, RemovesFilesAndWholeTrees) {
  auto job = Delete({"a.txt", " <docs>"});
  RunToEnd(job);
  EXPECT_FALSE(sfs::exists(src_ + "/a.txt"));
  EXPECT_FALSE(sfs::exists(src_ + "/docs"));
  EXPECT_TRUE(sfs::exists(src_ + "/b.bin"));
  // One is a.txt, the other two are the files under docs; the removed folders are not counted.
  EXPECT_EQ(job.files_done(), 3u);
  EXPECT_TRUE(job.notices().empty());  // a delete tells nothing
}

TEST_F(DeleteJobTest, ALinkToAFolderGoesAndItsTargetStays) {
  TempDir target;
  Put(target / "keep.txt", "keep");
  sfs::create_symlink(target.path(), src_ + "/link");
  // One link is named as an entry and the other is met while walking a tree, so both ways of
  // reaching a link are covered.
  sfs::create_symlink(target.path(), src_ + "/docs/inner-link");
  auto job = Delete({" <link>", " <docs>"});  // a link to a folder is listed as a folder
  RunToEnd(job);
  EXPECT_FALSE(sfs::exists(sfs::symlink_status(src_ + "/link")));
  EXPECT_FALSE(sfs::exists(src_ + "/docs"));
  EXPECT_EQ(Slurp(target / "keep.txt"), "keep");
}

TEST_F(DeleteJobTest, AFileThatCannotGoEndsTheTreeInItsFolder) {
  // docs: one.txt, empty/, deep/er/two.txt (read-only), then later/ after deep
  chmod((src_ + "/docs/deep/er/two.txt").c_str(), 0444);
  auto job = Delete({" <docs>"});
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Partial);
  EXPECT_FALSE(sfs::exists(src_ + "/docs/one.txt"));  // the folder's files go first
  EXPECT_TRUE(sfs::exists(src_ + "/docs/deep/er/two.txt"));
  EXPECT_TRUE(sfs::exists(src_ + "/docs"));
}

TEST_F(DeleteJobTest, CancelStopsAfterTheCurrentStep) {
  auto job = Delete({" <docs>", "a.txt"});
  // Two steps are enough to remove one file, as the end text below says, but not to finish the
  // tree.
  ASSERT_TRUE(job.Step());
  ASSERT_TRUE(job.Step());
  job.Cancel();
  EXPECT_FALSE(job.Step());
  EXPECT_TRUE(sfs::exists(src_ + "/a.txt"));
  EXPECT_TRUE(sfs::exists(src_ + "/docs"));
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Cancelled);
  EXPECT_EQ(job.EndText(), "中止しました。1 ファイルを削除しました。残りには手を付けていません。");
}

TEST_F(DeleteJobTest, NeverCrossesIntoAMountedFileSystem) {
  std::string mnt = src_ + "/docs/deep/mnt";
  sfs::create_directories(mnt);
  // The mount exists only in the child's namespace, so the checks on it must run there and come
  // back as one exit status.
  int status = InMountNamespace([&] {
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) return kRefused;
    Put(mnt + "/theirs.txt", "theirs");
    auto job = Delete({" <docs>"});
    RunToEnd(job);
    bool kept = Slurp(mnt + "/theirs.txt") == "theirs";
    // This shows the job was really deleting; otherwise the mounted file might have survived
    // because nothing was done.
    bool before_gone = !sfs::exists(src_ + "/docs/one.txt");
    return kept && before_gone && job.results()[0].outcome == EntryOutcome::Partial ? 0 : 1;
  });
  if (status == kRefused) GTEST_SKIP() << "cannot mount in a private mount namespace here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vu::fileops
