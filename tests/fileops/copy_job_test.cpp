// Copying the snapshot: trees, links, special files, collisions, refusals,
// faults and 中止, over small trees in a temporary folder.
#include "fileops/jobs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include "tests/fileops/child_process.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/job_runner.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::fileops {
namespace {

using namespace vu::fileops::testing;
using fs::FsError;

// Each test works on its own temporary folder, with the sample tree in src_ and an empty dst_
// beside it. The jobs are locals of the test bodies, so they are gone before fs_ and the folder
// are.
class CopyJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    src_ = tmp_ / "src";
    dst_ = tmp_ / "dst";
    MakeSampleTree(src_);
    sfs::create_directories(dst_);
  }
  // Entries are given as the list shows them: a folder is " <docs>", with a leading space and
  // brackets, while notices call it docs. An empty dest stands for dst_. A smaller slice cuts a
  // file into more steps, which gives a test more places to fail or cancel.
  CopyJob Copy(const std::vector<std::string>& entries, const std::string& dest = "",
               std::uint64_t slice = kSliceBytes) {
    return CopyJob(fs_, src_, entries, dest.empty() ? dst_ : dest, slice);
  }
  TempDir tmp_;
  std::string src_, dst_;
  FaultFs fs_;
};

TEST_F(CopyJobTest, CopiesFilesAndTreesWithModesTimesAndEmptyFolders) {
  // An old, fixed time goes on the inner folder. Writing er into the copied folder moves its time
  // to now, so the old time survives only if the job sets it last.
  struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (src_ + "/docs/deep").c_str(), t, 0);
  auto job = Copy({"a.txt", " <docs>"});
  RunToEnd(job);
  EXPECT_EQ(Picture(dst_ + "/docs"), Picture(src_ + "/docs"));
  EXPECT_EQ(Slurp(dst_ + "/a.txt"), "alpha");
  struct stat st;
  ASSERT_EQ(stat((dst_ + "/docs/deep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);  // set after its contents arrived
  EXPECT_EQ(job.files_done(), 3u);
  // a.txt holds "alpha", 5 bytes, and the two files under docs hold "one" and "two", 3 bytes each.
  EXPECT_EQ(job.bytes_done(), 5u + 3 + 3);
  for (const auto& r : job.results()) EXPECT_EQ(r.outcome, EntryOutcome::Done) << r.entry;
  EXPECT_TRUE(job.notices().empty());
}

TEST_F(CopyJobTest, LinksAreCopiedAsLinksAndSpecialFilesAreLeftOutWithANotice) {
  sfs::create_symlink("/", src_ + "/docs/root-link");
  sfs::create_symlink("one.txt", src_ + "/docs/near");
  ASSERT_EQ(mkfifo((src_ + "/docs/pipe").c_str(), 0600), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = src_ + "/docs/sock";
  // sun_path is a short fixed array and strcpy also writes the final zero, so a path of exactly
  // its size would already be too long.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto job = Copy({" <docs>"});
  RunToEnd(job);  // would block on the pipe or walk all of "/" if either were opened
  close(sock);
  EXPECT_EQ(sfs::read_symlink(dst_ + "/docs/root-link"), "/");
  EXPECT_EQ(sfs::read_symlink(dst_ + "/docs/near"), "one.txt");
  EXPECT_FALSE(sfs::exists(sfs::symlink_status(dst_ + "/docs/pipe")));
  EXPECT_FALSE(sfs::exists(sfs::symlink_status(dst_ + "/docs/sock")));
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Partial);
  ASSERT_EQ(job.notices().size(), 2u);
  // The pipe and the socket may be listed in either order, so the test accepts either name after
  // docs/. The two notices become one text that names one file and counts the other.
  EXPECT_EQ(NoticeText(job.notices()).substr(0, std::string("「docs/").size()), "「docs/");
  EXPECT_NE(NoticeText(job.notices()).find("は特殊なファイルなのでコピーしませんでした（ほか 1 件）"),
            std::string::npos);
}

TEST_F(CopyJobTest, ReplacesFilesMergesFoldersAndSkipsWhatItMustNotReplaceSilently) {
  Put(dst_ + "/a.txt", "old");
  Put(dst_ + "/b.bin", "read-only");
  // The target's mode alone marks it as protected. The job has to leave it as it is and, as the
  // last check shows, say nothing about it.
  chmod((dst_ + "/b.bin").c_str(), 0444);
  Put(dst_ + "/docs/kept.txt", "kept");
  sfs::create_directories(dst_ + "/docs/one.txt");  // a folder where the tree has a file
  auto job = Copy({"a.txt", "b.bin", " <docs>"});
  RunToEnd(job);
  EXPECT_EQ(Slurp(dst_ + "/a.txt"), "alpha");
  EXPECT_EQ(Slurp(dst_ + "/b.bin"), "read-only");
  EXPECT_EQ(Slurp(dst_ + "/docs/kept.txt"), "kept");
  EXPECT_EQ(Slurp(dst_ + "/docs/deep/er/two.txt"), "two");
  EXPECT_TRUE(sfs::is_directory(dst_ + "/docs/one.txt"));
  EXPECT_TRUE(job.notices().empty()) << NoticeText(job.notices());
}

// Source and target are the same files here. A copy that opened its target for writing first would
// empty its own source, so the picture of the tree has to stay equal.
TEST_F(CopyJobTest, CopyIntoTheFolderItComesFromChangesNothing) {
  TreePicture before = Picture(src_);
  auto job = Copy({"a.txt", " <docs>"}, src_);
  RunToEnd(job);
  EXPECT_EQ(Picture(src_), before);
  EXPECT_TRUE(job.notices().empty());
}

TEST_F(CopyJobTest, AFolderIntoOrBelowItselfIsRefusedByDeviceAndInode) {
  sfs::create_symlink(src_ + "/docs", tmp_ / "via-link");
  struct Case { std::string dest; };
  // The three destinations are the folder itself, a folder two levels below it, and that tree
  // reached through a link. The path of the last does not begin with the path of docs, so
  // comparing path texts would let it through.
  const Case cases[] = {{src_ + "/docs"}, {src_ + "/docs/deep/er"}, {tmp_ / "via-link/deep"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest);
    TreePicture before = Picture(src_);
    auto job = Copy({" <docs>", "a.txt"}, c.dest);
    RunToEnd(job);
    EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Refused);
    EXPECT_EQ(job.results()[1].outcome, EntryOutcome::Done);  // the next entry still goes
    EXPECT_EQ(NoticeText(job.notices()), "「docs」はそれ自身の中へコピーできません");
    // The destination lies inside the source tree, so the a.txt that was rightly copied there must
    // go before the tree can equal its earlier picture. It also clears the way for the next case.
    sfs::remove(c.dest + "/a.txt");
    EXPECT_EQ(Picture(src_), before);
  }
}

TEST_F(CopyJobTest, ALinkAtTheDestinationWhereTheTreeHasAFolderIsNeverEntered) {
  TempDir outside;
  sfs::create_directories(dst_ + "/docs");
  // The destination's docs is a real folder and is merged into, but its deep leads outside.
  // Following it would create er/two.txt in a folder the user did not choose.
  sfs::create_symlink(outside.path(), dst_ + "/docs/deep");
  auto job = Copy({" <docs>"});
  RunToEnd(job);
  EXPECT_TRUE(sfs::is_empty(outside.path()));
  EXPECT_EQ(Slurp(dst_ + "/docs/one.txt"), "one");
  EXPECT_EQ(NoticeText(job.notices()), std::string("「docs」をすべてはコピーできませんでした\r") +
                                           fs::FsErrorText(FsError::PathFileAccess));
}

TEST_F(CopyJobTest, FailedStepsAreSkippedAndToldWithTheirReason) {
  // The count runs over the whole job. The two files of docs take the first two opens, so one of
  // them fails, and a.txt, the third, goes through.
  fs_.FailNth(Call::OpenCopy, 2, FsError::DiskFull);
  auto job = Copy({" <docs>", "a.txt"});
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Partial);
  EXPECT_EQ(job.results()[0].error, FsError::DiskFull);
  EXPECT_EQ(job.results()[1].outcome, EntryOutcome::Done);
  EXPECT_EQ(NoticeText(job.notices()), "「docs」をすべてはコピーできませんでした\rディスクの空きが足りません");
  // The failed file is not there, not even in part; the others are.
  EXPECT_EQ(Picture(dst_ + "/docs").size() + 1, Picture(src_ + "/docs").size());
}

// The wording with すべて belongs to a folder that arrived in part. For a single file the notice says
// plainly that it was not copied.
TEST_F(CopyJobTest, AFileThatCannotBeCopiedIsToldWithoutSayingAll) {
  fs_.FailNth(Call::OpenCopy, 1, FsError::DiskFull);
  auto job = Copy({"a.txt"});
  RunToEnd(job);
  EXPECT_EQ(NoticeText(job.notices()), "「a.txt」をコピーできませんでした\rディスクの空きが足りません");
}

TEST_F(CopyJobTest, AFileThatVanishesOrFailsPartWayLeavesNoPartialCopy) {
  Put(src_ + "/big", std::string(100000, 'b'));
  fs_.VanishBeforeRead(src_ + "/a.txt");
  // 100000 bytes in slices of 16384 take seven steps, so the third fails after 32768 bytes are
  // written. a.txt fails at its open and uses up no CopyStep, so the count starts with big.
  fs_.FailNth(Call::CopyStep, 3, FsError::NotReady);  // EIO on the third slice
  auto job = Copy({"a.txt", "big"}, "", 16384);
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].error, FsError::FileNotFound);
  EXPECT_EQ(job.results()[1].error, FsError::NotReady);
  EXPECT_TRUE(sfs::is_empty(dst_));  // no temporary names either
}

TEST_F(CopyJobTest, CancelInTheMiddleOfABigFileOrATreeLeavesNoPartialFile) {
  Put(src_ + "/big", std::string(1 << 20, 'b'));
  auto job = Copy({"big", "a.txt"}, "", 65536);
  // The file is 16 slices of 65536 bytes, so five steps leave it unfinished, while the check on
  // bytes_done shows that writing had begun.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(job.Step());
  EXPECT_GT(job.bytes_done(), 0u);
  job.Cancel();
  EXPECT_FALSE(job.Step());
  EXPECT_TRUE(sfs::is_empty(dst_));
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Cancelled);
  // The entry being worked on becomes Cancelled; one that was not reached keeps Pending, which
  // tells the two apart afterwards.
  EXPECT_EQ(job.results()[1].outcome, EntryOutcome::Pending);
  EXPECT_EQ(job.EndText(), "中止しました。0 ファイルをコピーしました。残りには手を付けていません。");

  auto tree = Copy({" <docs>"});
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(tree.Step());
  tree.Cancel();
  EXPECT_FALSE(tree.Step());
  EXPECT_EQ(tree.EndText(), "中止しました。" + std::to_string(tree.files_done()) +
                                " ファイルをコピーしました。残りには手を付けていません。");
  EXPECT_GT(tree.files_done(), 0u);
  TreePicture source = Picture(src_ + "/docs");
  for (const auto& [rel, what] : Picture(dst_ + "/docs")) {
    // A picture line starts with the kind, f for a file and d for a folder; for a file the mode
    // and the contents follow, as in "f 644 old". Equal lines therefore mean the whole file
    // arrived.
    if (what[0] == 'f') {
      EXPECT_EQ(what, source[rel]) << rel;  // what is there is whole
    }
  }
}

// An undisturbed run first counts the file system calls. Then, for each n up to that count, a
// forked child copies the same entries and is ended right after call n, and the parent looks at
// what is left on disk. The whole is done once with unnamed files and once with temporary names.
TEST_F(CopyJobTest, EndingTheProcessAfterAnyCallLeavesOnlyWholeFilesUnderTheirNames) {
  Put(src_ + "/big", std::string(200000, 'b'));
  const TreePicture source = Picture(src_);
  const std::vector<std::string> entries = {"a.txt", "big", " <docs>"};
  auto reset = [&] {
    sfs::remove_all(dst_);
    Put(dst_ + "/a.txt", "old");  // replaced: renamed over, so it has a name while it waits
  };
  for (bool refuse_unnamed : {false, true}) {
    SCOPED_TRACE(refuse_unnamed ? "temporary names" : "unnamed files");
    FaultFs clean;
    reset();
    {
      auto job = CopyJob(clean, src_, entries, dst_, 65536);
      RunToEnd(job);
    }
    bool new_file_waited_named = false;
    for (int n = 1; n <= clean.total(); ++n) {
      SCOPED_TRACE(n);
      reset();
      int status = InChild([&] {
        // The port is made inside the child so that its counters start from zero. ExitAfter leaves
        // through _exit, which runs no destructors, so the job gets no chance to tidy up, just as
        // when a process is killed.
        FaultFs fs;
        if (refuse_unnamed) fs.RefuseUnnamedFiles();
        fs.ExitAfter(n);
        auto job = CopyJob(fs, src_, entries, dst_, 65536);
        RunToEnd(job);
        return 3;  // ran to the end without being ended
      });
      // ExitAfter ends the child with 0. A 3 would mean that call n was not reached and this round
      // tested nothing.
      ASSERT_EQ(status, 0);
      for (const auto& [rel, what] : Picture(dst_)) {
        if (source.count(rel)) {
          // A file under its own name is either the untouched old one or equal to the source;
          // anything between the two is a torn copy.
          if (what[0] == 'f' && what != "f 644 old") {
            EXPECT_EQ(what, source.at(rel)) << rel;
          }
          continue;
        }
        // Only a temporary name may be left, and only where nothing is unnamed.
        const std::string name = sfs::path(rel).filename().string();
        EXPECT_EQ(name[0], '.') << rel;
        EXPECT_NE(name.find(".vu-"), std::string::npos) << rel;
        // The replacement for a.txt may wait under such a name in both passes. Other files may do
        // so only when unnamed files are refused.
        if (name.rfind(".a.txt.vu-", 0) != 0) {
          EXPECT_TRUE(refuse_unnamed) << rel;
          new_file_waited_named = true;
        }
      }
      // Copied again, every file arrives (a folder it merges into keeps its mode).
      FaultFs again;
      auto job = CopyJob(again, src_, entries, dst_, 65536);
      RunToEnd(job);
      const TreePicture now = Picture(dst_);
      for (const auto& [rel, what] : source) {
        // b.bin is not among the entries, so it is in the source picture but does not arrive.
        if (what[0] == 'd' || rel == "b.bin") continue;
        EXPECT_EQ(now.count(rel) ? now.at(rel) : "", what) << rel;
      }
    }
    // With temporary names, at least one round must have caught a new file waiting, or the name
    // checks above would have passed without being used.
    EXPECT_EQ(new_file_waited_named, refuse_unnamed);
  }
}

TEST_F(CopyJobTest, ATreeDeeperThanTheFoldersItMayHoldOpenArrivesWhole) {
  // Each level holds a file and the next level; with few descriptors
  // allowed, the copy holds the top levels open and goes on below by paths.
  std::string dir = src_ + "/deep";
  for (int level = 0; level < 40; ++level, dir += "/d") Put(dir + "/f", std::to_string(level));
  for (rlim_t limit : {rlim_t{24}, RLIM_INFINITY}) {
    SCOPED_TRACE(limit);
    sfs::remove_all(dst_ + "/deep");
    // The limit is set in a child because it holds for the whole process and would hamper the
    // tests that follow. The job lives in the child's memory too, so its result comes back as the
    // exit status.
    int status = InChild([&] {
      struct rlimit r;
      getrlimit(RLIMIT_NOFILE, &r);
      // 24 descriptors are fewer than the 40 levels, so the folders cannot all be held open.
      // RLIM_INFINITY here just means that the limit stays as it was.
      if (limit != RLIM_INFINITY) r.rlim_cur = limit;
      if (setrlimit(RLIMIT_NOFILE, &r) != 0) return kRefused;
      auto job = Copy({" <deep>"});
      RunToEnd(job);
      return job.results()[0].outcome == EntryOutcome::Done && job.notices().empty() ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Picture(dst_ + "/deep"), Picture(src_ + "/deep"));
  }
}

TEST_F(CopyJobTest, ARelativeDestinationIsCheckedUpToTheRoot) {
  // The working directory belongs to the whole process, so the destructor puts it back even when
  // an assertion leaves the test early.
  struct Cwd {
    std::string before = sfs::current_path().string();
    ~Cwd() { sfs::current_path(before); }
  } keep;
  sfs::current_path(src_ + "/docs/deep");
  // From inside docs/deep, none of these texts mentions docs. The check has to climb above the
  // start of the relative path to find the folder being copied.
  for (const char* dest : {"er", ".", "../deep/er"}) {
    SCOPED_TRACE(dest);
    auto into_itself = Copy({" <docs>"}, dest);
    RunToEnd(into_itself);
    EXPECT_EQ(into_itself.results()[0].outcome, EntryOutcome::Refused);
  }
  sfs::current_path(tmp_.path());
  auto job = Copy({" <docs>"}, "dst");
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Done);
  EXPECT_EQ(Picture(dst_ + "/docs"), Picture(src_ + "/docs"));
}

TEST_F(CopyJobTest, StoredAttributesTravelWhereTheDiskKeepsThem) {
  if (setxattr((src_ + "/a.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0) != 0)
    GTEST_SKIP() << "no user extended attributes here";
  auto job = Copy({"a.txt"});
  RunToEnd(job);
  char buf[16] = {};
  // getxattr adds no final zero. Reading one byte less than the zeroed buffer holds keeps a zero
  // at the end for the string comparison.
  ASSERT_EQ(getxattr((dst_ + "/a.txt").c_str(), "user.DOSATTRIB", buf, sizeof buf - 1), 4);
  EXPECT_STREQ(buf, "0x22");
}

}  // namespace
}  // namespace vu::fileops
