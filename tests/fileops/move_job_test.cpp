// Moving the snapshot: renames on one file system, copy-sync-delete across
// two, and the proof that a move never loses what did not arrive: failing
// each call, ending the process after each call, full and read-only disks.
#include "fileops/jobs.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>

#include "filelist/listing.h"
#include "tests/fileops/child_process.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/job_runner.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::fileops {
namespace {

using namespace vu::fileops::testing;
using fs::FsError;

ino_t Inode(const std::string& p) {
  struct stat st{};
  lstat(p.c_str(), &st);
  return st.st_ino;
}

// Every entry of `before` (a picture of the source) is whole in the source
// or at the destination.
void ExpectEachEntryWholeSomewhere(const TreePicture& before, const std::string& src,
                                   const std::string& dst) {
  TreePicture s = Picture(src), d = Picture(dst);
  for (const auto& [rel, what] : before) {
    if (what[0] == 'd') continue;
    bool in_src = s.count(rel) && s[rel] == what;
    bool in_dst = d.count(rel) && d[rel] == what;
    EXPECT_TRUE(in_src || in_dst) << rel;
  }
  // Nothing under a real name is partial.
  for (const auto& [rel, what] : d) {
    if (before.count(rel) && what[0] == 'f') {
      EXPECT_EQ(what, before.at(rel)) << rel;
    }
  }
}

// The part of a picture that belongs to the entry `name`.
TreePicture EntryPart(const TreePicture& pic, const std::string& name) {
  TreePicture part;
  for (const auto& [rel, what] : pic)
    if (rel == name || rel.compare(0, name.size() + 1, name + "/") == 0) part[rel] = what;
  return part;
}

// Files and links of the entry as they were, and its folders there.
bool WholeIn(const TreePicture& now, const TreePicture& before, const std::string& name) {
  for (const auto& [rel, what] : EntryPart(before, name)) {
    auto it = now.find(rel);
    if (it == now.end() || (what[0] == 'd' ? it->second[0] != 'd' : it->second != what)) return false;
  }
  return true;
}

// After a move that failed part-way: each entry whole at the source or
// whole at the destination; the entries from `first_left` on exactly as
// they were at the source, and nothing of them at the destination but what
// was there before.
void ExpectNeverSplit(const TreePicture& src_before, const TreePicture& dst_before, const std::string& src,
                      const std::string& dst, const std::vector<std::string>& entries, size_t first_left) {
  TreePicture s = Picture(src), d = Picture(dst);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string name = EntryName(entries[i]);
    SCOPED_TRACE(name);
    if (i < first_left) {
      EXPECT_TRUE(WholeIn(d, src_before, name));
      continue;
    }
    EXPECT_EQ(EntryPart(s, name), EntryPart(src_before, name));
    EXPECT_EQ(EntryPart(d, name), EntryPart(dst_before, name));
  }
}

class MoveJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = tmp_ / "src";
    dst_ = tmp_ / "dst";
    MakeSampleTree(src_);
    sfs::create_directories(dst_);
  }
  MoveJob Move(const std::vector<std::string>& entries, const std::string& dest,
               std::uint64_t slice = kSliceBytes) {
    return MoveJob(fs_, src_, entries, dest, slice);
  }
  // The same move once more, of what is still at the source, with nothing
  // failing: it finishes, and every entry is whole at the destination.
  void ExpectASecondRunFinishes(const TreePicture& src_before, const std::vector<std::string>& entries,
                                const std::string& dest, std::uint64_t slice) {
    std::vector<std::string> rest;
    for (const auto& e : entries)
      if (sfs::exists(sfs::symlink_status(src_ + "/" + EntryName(e)))) rest.push_back(e);
    FaultFs clean;
    auto again = MoveJob(clean, src_, rest, dest, slice);
    RunToEnd(again);
    EXPECT_FALSE(again.stopped());
    EXPECT_EQ(Picture(src_).size(), 1u);  // the listed folder alone
    for (const auto& e : entries) EXPECT_TRUE(WholeIn(Picture(dest), src_before, EntryName(e))) << e;
  }
  // Ends the process after each call of the move in turn (`reset` puts the
  // trees back each time): each file is whole somewhere, and a second run
  // finishes the move.
  void ExpectEndingAfterEachCallLosesNothing(const std::vector<std::string>& entries, const std::string& dest,
                                             std::uint64_t slice, const std::function<void()>& reset) {
    reset();
    const TreePicture src_before = Picture(src_);
    FaultFs clean;
    {
      auto job = MoveJob(clean, src_, entries, dest, slice);
      RunToEnd(job);
    }
    for (int n = 1; n <= clean.total(); ++n) {
      SCOPED_TRACE(n);
      reset();
      int status = InChild([&] {
        FaultFs fs;
        fs.ExitAfter(n);
        auto job = MoveJob(fs, src_, entries, dest, slice);
        RunToEnd(job);
        return 3;  // ran to the end without being ended
      });
      ASSERT_EQ(status, 0);
      ExpectEachEntryWholeSomewhere(src_before, src_, dest);
      ExpectASecondRunFinishes(src_before, entries, dest, slice);
    }
  }
  TempDir tmp_;
  std::string src_, dst_;
  FaultFs fs_;
};

TEST_F(MoveJobTest, OnOneDiskAFileAndAFolderToANewNameTakeOneRenameEach) {
  ino_t folder = Inode(src_ + "/docs"), file = Inode(src_ + "/a.txt");
  TreePicture docs = Picture(src_ + "/docs");
  auto job = Move({"a.txt", " <docs>"}, dst_);
  RunToEnd(job);
  EXPECT_EQ(fs_.calls(Call::Rename), 2);
  EXPECT_EQ(Inode(dst_ + "/docs"), folder);
  EXPECT_EQ(Inode(dst_ + "/a.txt"), file);
  EXPECT_EQ(Picture(dst_ + "/docs"), docs);
  EXPECT_FALSE(sfs::exists(src_ + "/docs"));
  EXPECT_FALSE(job.stopped());
  EXPECT_EQ(job.resume_at(), 2u);
}

TEST_F(MoveJobTest, AClashInsideAnExistingFolderPutsTheWholeEntryBack) {
  Put(dst_ + "/docs/deep/er/two.txt", "other two");
  TreePicture src_before = Picture(src_), dst_before = Picture(dst_);
  auto job = Move({" <docs>", "a.txt"}, dst_);
  RunToEnd(job);
  EXPECT_TRUE(job.stopped());
  EXPECT_EQ(job.resume_at(), 0u);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::PutBack);
  EXPECT_EQ(Picture(src_), src_before);  // one.txt and empty/ renamed back
  EXPECT_EQ(Picture(dst_), dst_before);
  EXPECT_EQ(job.EndText(),
            "0 件を移動しました。1 件を元の場所に戻しました。\n"
            "「docs」は移動できなかったので元の場所に戻しました\r同じ名前のファイルが既にあります\n"
            "残りの 1 件には手を付けていません。");
}

TEST_F(MoveJobTest, IntoAnExistingFolderTheSourceFoldersGoOnlyOnceAllArrived) {
  Put(dst_ + "/docs/mine.txt", "mine");
  auto job = Move({" <docs>"}, dst_);
  RunToEnd(job);
  EXPECT_FALSE(job.stopped());
  EXPECT_FALSE(sfs::exists(src_ + "/docs"));
  EXPECT_EQ(Slurp(dst_ + "/docs/mine.txt"), "mine");
  EXPECT_EQ(Slurp(dst_ + "/docs/deep/er/two.txt"), "two");
  EXPECT_TRUE(sfs::is_directory(dst_ + "/docs/empty"));
  EXPECT_EQ(job.EndText(), "");
}

TEST_F(MoveJobTest, CancelPartWayThroughAMergePutsItBackAndSaysSo) {
  Put(dst_ + "/docs/mine.txt", "mine");
  TreePicture src_before = Picture(src_), dst_before = Picture(dst_);
  auto job = Move({"a.txt", " <docs>", "b.bin"}, dst_);
  while (job.results()[1].outcome == EntryOutcome::Pending && fs_.calls(Call::Rename) < 3) ASSERT_TRUE(job.Step());
  job.Cancel();
  RunToEnd(job);
  EXPECT_TRUE(job.cancelled());
  EXPECT_FALSE(job.stopped());  // 中止 ends the move; the picker closes
  EXPECT_EQ(job.resume_at(), 1u);
  ExpectNeverSplit(src_before, dst_before, src_, dst_, {"a.txt", " <docs>", "b.bin"}, 1);
  EXPECT_EQ(job.EndText(),
            "中止しました。1 件を移動しました。1 件を元の場所に戻しました。\n"
            "「docs」は中止したので元の場所に戻しました\n"
            "残りの 1 件には手を付けていません。");
}

// Within one file system, into a folder that exists, so that the pieces are
// renamed one by one.
class SameDiskMergeTest : public MoveJobTest {
 protected:
  void Reset() {
    sfs::remove_all(src_);
    sfs::remove_all(dst_);
    MakeSampleTree(src_);
    Put(dst_ + "/docs/mine.txt", "mine");
  }
  std::vector<std::string> Entries() const { return {"a.txt", " <docs>", "b.bin"}; }
};

TEST_F(SameDiskMergeTest, AFailedCallAnywherePutsTheEntryBackAndASecondRunFinishes) {
  Reset();
  TreePicture src_before = Picture(src_), dst_before = Picture(dst_);
  FaultFs clean;
  {
    auto job = MoveJob(clean, src_, Entries(), dst_);
    RunToEnd(job);
    ASSERT_FALSE(job.stopped());
  }
  int cases = 0;
  for (Call c : {Call::Lstat, Call::Stat, Call::List, Call::Rename, Call::RemoveDir})
    for (int n = 1; n <= clean.calls(c); ++n, ++cases) {
      SCOPED_TRACE(static_cast<int>(c) * 1000 + n);
      Reset();
      FaultFs fs;
      fs.FailNth(c, n, FsError::NotReady);
      auto job = MoveJob(fs, src_, Entries(), dst_);
      RunToEnd(job);
      size_t left = job.stopped() ? job.resume_at() : Entries().size();
      ExpectNeverSplit(src_before, dst_before, src_, dst_, Entries(), left);
      if (job.stopped()) {
        EXPECT_FALSE(job.EndText().empty());
      }
      ExpectASecondRunFinishes(src_before, Entries(), dst_, kSliceBytes);
    }
  EXPECT_GT(cases, 20);
}

TEST_F(SameDiskMergeTest, EndingTheProcessAfterAnyCallLosesNothingAndASecondRunFinishes) {
  ExpectEndingAfterEachCallLosesNothing(Entries(), dst_, kSliceBytes, [&] { Reset(); });
}

TEST_F(MoveJobTest, IntoTheFolderItLiesInItSaysSoAndMovesNothing) {
  auto job = Move({"a.txt", " <docs>"}, src_ + "/.");
  RunToEnd(job);
  EXPECT_TRUE(job.stopped());
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Refused);
  EXPECT_TRUE(sfs::exists(src_ + "/a.txt"));
  EXPECT_TRUE(sfs::exists(src_ + "/docs/one.txt"));
  EXPECT_EQ(NoticeText(job.notices()), "「a.txt」は移動先と同じディレクトリにあります");
}

TEST_F(MoveJobTest, OntoAnExistingFileItStopsAndASecondStartResumesThere) {
  Put(dst_ + "/b.bin", "theirs");
  std::vector<std::string> entries{"a.txt", "b.bin", " <docs>"};
  auto job = Move(entries, dst_);
  RunToEnd(job);
  ASSERT_TRUE(job.stopped());
  ASSERT_EQ(job.resume_at(), 1u);
  EXPECT_EQ(Slurp(dst_ + "/b.bin"), "theirs");
  EXPECT_EQ(Slurp(src_ + "/b.bin").size(), 3000u);
  sfs::remove(dst_ + "/b.bin");
  auto again = Move({entries.begin() + static_cast<long>(job.resume_at()), entries.end()}, dst_);
  RunToEnd(again);
  EXPECT_FALSE(again.stopped());
  EXPECT_EQ(Picture(src_), (TreePicture{{".", Picture(src_)["."]}}));
}

TEST_F(MoveJobTest, AFolderIntoItselfIsRefusedAndStopsTheMove) {
  TreePicture before = Picture(src_);
  auto job = Move({" <docs>"}, src_ + "/docs/deep");
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::Refused);
  EXPECT_EQ(NoticeText(job.notices()), "「docs」はそれ自身の中へ移動できません");
  EXPECT_EQ(Picture(src_), before);
}

// Moves between the temporary folder and a second file system.
class CrossDiskMoveTest : public MoveJobTest {
 protected:
  void SetUp() override {
    MoveJobTest::SetUp();
    other_ = std::make_unique<TempDir>("/dev/shm");
    struct stat a{}, b{};
    if (other_->path().empty() || stat(other_->path().c_str(), &a) != 0 ||
        stat(tmp_.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
      GTEST_SKIP() << "needs a second file system at /dev/shm";
    far_ = other_->path();
    Reset();
    before_ = Picture(src_);
  }
  // The sample tree (with a link) in the source again, the far disk empty
  // or, `with_theirs`, holding files the move replaces.
  void Reset(bool with_theirs = false) {
    sfs::remove_all(src_);
    sfs::remove_all(far_);
    sfs::create_directories(far_);
    MakeSampleTree(src_);
    sfs::create_symlink("one.txt", src_ + "/docs/link");
    if (with_theirs) {
      Put(far_ + "/b.bin", "theirs");
      Put(far_ + "/docs/one.txt", "their one");
    }
  }
  std::vector<std::string> Entries() const { return {"a.txt", " <docs>", "b.bin"}; }
  std::unique_ptr<TempDir> other_;
  std::string far_;
  TreePicture before_;
};

TEST_F(CrossDiskMoveTest, TheSourceGoesOnlyAfterTheWholeEntryArrivedAndOneSync) {
  auto job = Move(Entries(), far_);
  RunToEnd(job);
  EXPECT_FALSE(job.stopped());
  EXPECT_EQ(fs_.calls(Call::Sync), 3);  // one per entry, before its source goes
  TreePicture moved = Picture(far_);
  for (const auto& [rel, what] : before_) {
    if (rel != ".") {
      EXPECT_EQ(moved[rel], what) << rel;
    }
  }
  EXPECT_EQ(Picture(src_).size(), 1u);  // the listed folder alone
}

TEST_F(CrossDiskMoveTest, AFailedCallAnywherePutsTheEntryBackAndASecondRunFinishes) {
  for (bool with_theirs : {false, true}) {
    SCOPED_TRACE(with_theirs ? "replacing" : "into an empty folder");
    Reset(with_theirs);
    TreePicture dst_before = Picture(far_);
    FaultFs clean;
    {
      auto job = MoveJob(clean, src_, Entries(), far_, 1024);
      RunToEnd(job);
      ASSERT_FALSE(job.stopped());
    }
    std::vector<std::pair<Call, int>> faults;
    for (Call c : {Call::Lstat, Call::Stat, Call::List, Call::OpenCopy, Call::CopyStep, Call::FinishCopy,
                   Call::FinishCopyAside, Call::CopyLink, Call::MakeDir, Call::FinishDir, Call::Sync,
                   Call::Exchange, Call::DeleteFile, Call::RemoveDir})
      for (int n = 1; n <= clean.calls(c); ++n) faults.push_back({c, n});
    ASSERT_GT(faults.size(), 40u);
    for (auto [call, n] : faults) {
      SCOPED_TRACE(static_cast<int>(call) * 1000 + n);
      Reset(with_theirs);
      FaultFs fs;
      fs.FailNth(call, n, FsError::NotReady);
      auto job = MoveJob(fs, src_, Entries(), far_, 1024);
      RunToEnd(job);
      size_t left = job.stopped() ? job.resume_at() : Entries().size();
      ExpectNeverSplit(before_, dst_before, src_, far_, Entries(), left);
      if (job.stopped()) {
        EXPECT_FALSE(job.EndText().empty());
      }
      ExpectASecondRunFinishes(before_, Entries(), far_, 1024);
    }
  }
}

TEST_F(CrossDiskMoveTest, WhereTheDiskCannotSwapTheReplacedFilesAreReplacedOutright) {
  Reset(/*with_theirs=*/true);
  FaultFs fs;
  fs.FailFrom(Call::Exchange, 1, FsError::PathFileAccess);
  auto job = MoveJob(fs, src_, Entries(), far_);
  RunToEnd(job);
  EXPECT_FALSE(job.stopped());
  EXPECT_EQ(fs.calls(Call::Replace), 2);
  TreePicture moved = Picture(far_);
  for (const auto& e : Entries()) EXPECT_TRUE(WholeIn(moved, before_, EntryName(e))) << e;
  EXPECT_EQ(moved.size(), before_.size());  // no temporary names left
}

TEST_F(CrossDiskMoveTest, AFileThatCannotLeaveTheSourceBringsBackWhatWentBeforeIt) {
  Reset(/*with_theirs=*/true);
  TreePicture dst_before = Picture(far_);
  FaultFs fs;
  fs.FailNth(Call::DeleteFile, 3, FsError::PermissionDenied);  // after one.txt and the link went
  auto job = MoveJob(fs, src_, {" <docs>"}, far_);
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::PutBack);
  EXPECT_EQ(Picture(src_), before_);  // byte for byte, modes included
  EXPECT_EQ(Picture(far_), dst_before);  // their one.txt swapped back
  EXPECT_NE(job.EndText().find("「docs」は移動できなかったので元の場所に戻しました\r書き込みが許可されていません"),
            std::string::npos);
}

TEST_F(CrossDiskMoveTest, AnUndoStepThatFailsIsNamedAndTheSourceStaysWhole) {
  FaultFs fs;
  fs.FailNth(Call::Sync, 1, FsError::NotReady);
  fs.FailFrom(Call::DeleteFile, 1, FsError::PermissionDenied);  // the destination went read-only
  auto job = MoveJob(fs, src_, {" <docs>"}, far_);
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::PutBack);
  EXPECT_EQ(Picture(src_), before_);
  const std::string text = job.EndText();
  EXPECT_NE(text.find("「" + far_ + "/docs/one.txt」は元に戻せずに残りました\r書き込みが許可されていません"),
            std::string::npos) << text;
  EXPECT_NE(text.find("「docs」は移動できなかったので元の場所に戻しました\rドライブの準備ができていません"),
            std::string::npos) << text;
}

TEST_F(CrossDiskMoveTest, EndingTheProcessAfterAnyCallLosesNothingAndASecondRunFinishes) {
  ExpectEndingAfterEachCallLosesNothing(Entries(), far_, 1024, [&] { Reset(); });
}

TEST_F(CrossDiskMoveTest, AFullDiskLeavesTheSourceByteForByte) {
  // RLIMIT_FSIZE in a child stands for a full disk; SIGXFSZ is ignored so
  // the write fails with EFBIG instead of ending the child.
  int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim{2000, 2000};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return kRefused;
    auto job = MoveJob(fs_, src_, {"b.bin"}, far_, 1024);
    RunToEnd(job);
    return job.stopped() && job.results()[0].error == FsError::DiskFull ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Picture(src_), before_);
  EXPECT_TRUE(sfs::is_empty(far_));
}

TEST_F(CrossDiskMoveTest, AFileThatVanishesOrAReadThatFailsLeavesTheRestOfTheSource) {
  struct Case { const char* what; std::function<void(FaultFs&)> arm; FsError error; };
  const Case cases[] = {
      {"vanishes", [&](FaultFs& fs) { fs.VanishBeforeRead(src_ + "/docs/one.txt"); }, FsError::FileNotFound},
      {"EIO", [](FaultFs& fs) { fs.FailNth(Call::CopyStep, 1, FsError::NotReady); }, FsError::NotReady},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    FaultFs fs;
    c.arm(fs);
    auto job = MoveJob(fs, src_, {" <docs>"}, far_);
    RunToEnd(job);
    EXPECT_TRUE(job.stopped());
    EXPECT_EQ(job.results()[0].error, c.error);
    TreePicture now = Picture(src_), expected = before_;
    if (std::string(c.what) == "vanishes") expected.erase("docs/one.txt");
    EXPECT_EQ(now, expected);  // everything else still there, byte for byte
  }
}

TEST_F(CrossDiskMoveTest, APipeInTheTreeStopsTheMoveAndIsNamedFromTheListedFolder) {
  ASSERT_EQ(mkfifo((src_ + "/docs/deep/pipe").c_str(), 0600), 0);
  TreePicture before = Picture(src_);
  auto job = Move({" <docs>"}, far_);
  RunToEnd(job);  // would block if the pipe were opened
  EXPECT_TRUE(job.stopped());
  EXPECT_EQ(Picture(src_), before);
  EXPECT_EQ(job.EndText(),
            "0 件を移動しました。1 件を元の場所に戻しました。\n"
            "「docs」は移動できなかったので元の場所に戻しました\rパス名またはファイル名のアクセスエラーです\n"
            "「docs/deep/pipe」は特殊なファイルなのでコピーしませんでした");
  EXPECT_TRUE(sfs::is_empty(far_));
}

TEST_F(CrossDiskMoveTest, CancelPartWayThroughATreeRemovesWhatArrived) {
  auto job = Move({" <docs>"}, far_, 1024);
  while (fs_.calls(Call::FinishCopy) < 2) ASSERT_TRUE(job.Step());
  ASSERT_TRUE(sfs::exists(far_ + "/docs"));
  job.Cancel();
  RunToEnd(job);
  EXPECT_EQ(job.results()[0].outcome, EntryOutcome::PutBack);
  EXPECT_EQ(Picture(src_), before_);
  EXPECT_TRUE(sfs::is_empty(far_));
}

TEST_F(CrossDiskMoveTest, CancelPartWayThroughABigFileLeavesTheSourceAndNoPartialFile) {
  Put(src_ + "/big", std::string(1 << 20, 'z'));
  before_ = Picture(src_);
  auto job = Move({"big"}, far_, 65536);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(job.Step());
  job.Cancel();
  RunToEnd(job);
  EXPECT_TRUE(job.cancelled());
  EXPECT_EQ(job.resume_at(), 0u);
  EXPECT_EQ(Picture(src_), before_);
  EXPECT_TRUE(sfs::is_empty(far_));
}

// Disks mounted in a mount namespace of a forked child.
class MountedDiskMoveTest : public MoveJobTest {
 protected:
  // Runs `body` in a child with `dst_` made a fresh mount by `mount_dst`;
  // skips the test when the child cannot mount.
  void WithMountedDestination(const std::function<int()>& mount_dst,
                              const std::function<bool()>& body) {
    int status = InMountNamespace([&] {
      if (mount_dst() != 0) return kRefused;
      return body() ? 0 : 1;
    });
    if (status == kRefused) GTEST_SKIP() << "cannot mount in a private mount namespace here";
    EXPECT_EQ(status, 0);
  }
};

TEST_F(MountedDiskMoveTest, OntoAFullTmpfsTheSourceStaysByteForByte) {
  Put(src_ + "/docs/big", std::string(3 << 20, 'q'));
  TreePicture before = Picture(src_);
  WithMountedDestination(
      [&] { return mount("tmpfs", dst_.c_str(), "tmpfs", 0, "size=1m"); },
      [&] {
        auto job = MoveJob(fs_, src_, {"a.txt", " <docs>"}, dst_);
        RunToEnd(job);
        // a.txt moved; docs stopped with the disk full, whole in the source.
        TreePicture now = Picture(src_);
        now["a.txt"] = before.at("a.txt");
        return job.stopped() && job.resume_at() == 1 &&
               job.results()[1].error == FsError::DiskFull && now == before &&
               Slurp(dst_ + "/a.txt") == "alpha" && !sfs::exists(dst_ + "/docs");
      });
}

TEST_F(MountedDiskMoveTest, ADestinationThatTurnsReadOnlyAfterTheCopyIsNamedAndTheSourceStays) {
  // The sync fails just after the destination was made read-only, so the
  // undo meets a disk on which nothing can be removed.
  class TurnsReadOnly : public FaultFs {
   public:
    explicit TurnsReadOnly(std::string dir) : dir_(std::move(dir)) {}
    E Sync(const std::string& p) override {
      mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
      FaultFs::Sync(p);
      return E::NotReady;
    }
    std::string dir_;
  };
  TreePicture before = Picture(src_);
  WithMountedDestination(
      [&] { return mount("tmpfs", dst_.c_str(), "tmpfs", 0, "size=4m"); },
      [&] {
        TurnsReadOnly fs(dst_);
        auto job = MoveJob(fs, src_, {" <docs>"}, dst_);
        RunToEnd(job);
        std::string text = job.EndText();
        return job.results()[0].outcome == EntryOutcome::PutBack && Picture(src_) == before &&
               text.find("「" + dst_ + "/docs/one.txt」は元に戻せずに残りました\r書き込みが許可されていません") !=
                   std::string::npos;
      });
}

TEST_F(MountedDiskMoveTest, OntoAReadOnlyMountTheSourceStaysByteForByte) {
  TreePicture before = Picture(src_);
  WithMountedDestination(
      [&] {
        if (mount(dst_.c_str(), dst_.c_str(), nullptr, MS_BIND, nullptr) != 0) return -1;
        return mount(nullptr, dst_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
      },
      [&] {
        auto job = MoveJob(fs_, src_, {" <docs>", "a.txt"}, dst_);
        RunToEnd(job);
        return job.stopped() && job.resume_at() == 0 && Picture(src_) == before &&
               job.results()[0].error == FsError::PermissionDenied;
      });
}

}  // namespace
}  // namespace vu::fileops
