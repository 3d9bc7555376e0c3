// Saving an edited file: what it carries over, what it refuses, and that a
// failure or an end of the process at any step leaves the file whole.
#include "viewer/safe_save.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "tests/fileops/child_process.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::viewer {
namespace {

using fileops::testing::InChild;
using fileops::testing::InMountNamespace;
using fileops::testing::kRefused;
using fileops::testing::Put;
using fileops::testing::Slurp;
using fileops::testing::TempDir;
using fs::FsError;
namespace sfs = std::filesystem;

// The two texts differ in length, 10 and 18 bytes, and from the first byte on, so a cut or mixed
// file equals neither.
constexpr const char kOld[] = "old text\r\n";
constexpr const char kNew[] = "new text, longer\r\n";

// Fails one step with an error, cuts writing short after some bytes, or
// ends the process right after a step.
class FaultIo : public SaveIo {
 public:
  // An empty optional equals no step, so a FaultIo left as it is behaves like the plain SaveIo.
  std::optional<SaveStep> fail_step;
  // EIO is what the cases without an error of their own use; they expect it back as NotReady.
  int fail_error = EIO;
  std::optional<std::size_t> full_after;  // bytes the disk still takes
  std::size_t write_at_most = 0;          // 0: as much as asked
  std::optional<SaveStep> exit_after;

  // Shortens the request before passing it on, so the bytes that still fit really reach the file.
  // With full_after at 5 the first call writes up to 5 bytes, and once they are used up the next
  // fails with ENOSPC.
  ssize_t Write(int fd, const char* data, std::size_t n) override {
    if (write_at_most) n = std::min(n, write_at_most);
    if (full_after) {
      if (*full_after == 0) {
        errno = ENOSPC;
        return -1;
      }
      n = std::min(n, *full_after);
      *full_after -= n;
    }
    return SaveIo::Write(fd, data, n);
  }
  int Run(SaveStep step, const std::function<int()>& run) override {
    // The step is not run at all when it is to fail, so nothing of it has happened on disk.
    if (fail_step == step) return fail_error;
    int r = SaveIo::Run(step, run);
    // _exit runs no destructors or exit handlers, so nothing gets tidied up, much as when a
    // process is killed. The 0 tells the parent that the step was reached.
    if (exit_after == step) _exit(0);
    return r;
  }
};

unsigned ModeOf(const std::string& p) {
  struct stat st;
  // The mask keeps the set-id and sticky bits along with the permissions. A missing file gives 0.
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Xattr(const std::string& p, const char* name) {
  char buf[64];
  ssize_t n = getxattr(p.c_str(), name, buf, sizeof buf);
  // An attribute that is missing or longer than the buffer gives an empty string, which differs
  // from the values the test expects.
  return n < 0 ? "" : std::string(buf, static_cast<std::size_t>(n));
}

class SaveTest : public ::testing::Test {
 protected:
  // Also called by the tests that loop over cases. Removing the file first gives a new one, free
  // of the mode or hard link an earlier case left on it.
  void SetUp() override {
    file_ = dir_ / "memo.txt";
    std::error_code ec;
    sfs::remove(file_, ec);
    Put(file_, kOld);
    // Set explicitly because the umask affects a new file. 0640 differs from the common 0644 and
    // from the 0600 typical of temporary files, so a mode that was not carried over shows.
    chmod(file_.c_str(), 0640);
  }
  // The names in the folder: a save leaves no temporary file behind.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : sfs::directory_iterator(dir_.path())) names.insert(e.path().filename().string());
    return names;
  }
  void ExpectUntouched() const {
    EXPECT_EQ(Slurp(file_), kOld);
    EXPECT_EQ(ModeOf(file_), 0640u);
  }
  TempDir dir_;
  std::string file_;
};

TEST_F(SaveTest, CarriesModeOwnerAndStoredAttributes) {
  ASSERT_EQ(setxattr(file_.c_str(), "user.DOSATTRIB", "0x21", 4, 0), 0);
  ASSERT_EQ(setxattr(file_.c_str(), "user.note", "kept", 4, 0), 0);
  // Another owner where the test may give one; the set-id bit after it.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(file_.c_str(), 65534, 65534), 0);
  }
  // A change of owner can clear the set-id bits, so the mode comes last. A save that carried the
  // mode before the owner could lose the 02000 in the same way.
  chmod(file_.c_str(), 02751);
  struct stat before;
  stat(file_.c_str(), &before);

  ASSERT_EQ(SaveFile(file_, kNew), FsError::None);
  EXPECT_EQ(Slurp(file_), kNew);
  struct stat after;
  stat(file_.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, 02751u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(Xattr(file_, "user.DOSATTRIB"), "0x21");
  EXPECT_EQ(Xattr(file_, "user.note"), "kept");
  // Any second name here would be a temporary file left behind by the save.
  EXPECT_EQ(Names(), std::set<std::string>{"memo.txt"});
}

TEST_F(SaveTest, FollowsALinkAndMakesAMissingFile) {
  // Renaming a new file onto the link's own path would turn the link into a regular file and leave
  // its target old. Both are checked.
  sfs::create_symlink(file_, dir_ / "link");
  ASSERT_EQ(SaveFile(dir_ / "link", kNew), FsError::None);
  EXPECT_TRUE(sfs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Slurp(file_), kNew);

  // The umask belongs to the whole process, so it is fixed for this one call and then put back.
  // With 022 a new file gets 0666 less 0022, which is 0644.
  const mode_t mask = umask(022);
  EXPECT_EQ(SaveFile(dir_ / "fresh.txt", kNew), FsError::None);
  umask(mask);
  EXPECT_EQ(Slurp(dir_ / "fresh.txt"), kNew);
  EXPECT_EQ(ModeOf(dir_ / "fresh.txt"), 0644u);
}

TEST_F(SaveTest, RefusesFilesItCannotReplaceWhole) {
  const struct {
    const char* name;
    std::function<std::string()> make;  // the path to save to
    FsError error;
  } cases[] = {
      {"several hard links",
       [&] {
         // Replacing the file under one name would leave the other name with the old bytes and
         // split the two.
         sfs::create_hard_link(file_, dir_ / "other");
         return file_;
       },
       FsError::PathFileAccess},
      {"read-only",
       [&] {
         // The refusal is expected for root too, whom the mode bits alone would not stop from
         // writing.
         chmod(file_.c_str(), 0440);
         return file_;
       },
       FsError::PermissionDenied},
      {"a pipe",
       [&] {
         // A plain open of a pipe for writing waits for a reader, and there is none here, so the
         // save has to refuse it beforehand.
         mkfifo((dir_ / "pipe").c_str(), 0640);
         return dir_ / "pipe";
       },
       FsError::PathFileAccess},
      {"a folder",
       [&] {
         sfs::create_directory(dir_ / "folder");
         return dir_ / "folder";
       },
       FsError::PathFileAccess},
      {"a link pointing nowhere",
       [&] {
         // Unlike a missing plain name, which is created, a link without a target is an error, and
         // "nowhere" must not appear.
         sfs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
         return dir_ / "dangling";
       },
       FsError::FileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string path = c.make();
    // Taken after the case has made its extra entry, so the comparison shows only what the save
    // itself adds or removes.
    const auto names = Names();
    EXPECT_EQ(SaveFile(path, kNew), c.error);
    EXPECT_EQ(Slurp(file_), kOld);
    EXPECT_EQ(Names(), names);
    sfs::remove_all(dir_ / "other");
    sfs::remove_all(dir_ / "pipe");
    sfs::remove_all(dir_ / "folder");
    sfs::remove_all(dir_ / "dangling");
  }
}

TEST_F(SaveTest, AFileTheUserMayNotWriteStaysThoughTheFolderWouldAllowIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs another user to own the file";
  // Lets the other user create and rename files here. What is left to stop the save is the file's
  // own mode, which gives others nothing.
  chmod(dir_.path().c_str(), 0777);
  // The change of user cannot be taken back, so it is done in a child process.
  const int status = InChild([&] {
    // The group goes first: once the user is changed, the process may no longer change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) return kRefused;
    return SaveFile(file_, kNew) == FsError::PermissionDenied ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  ExpectUntouched();
  EXPECT_EQ(Names(), std::set<std::string>{"memo.txt"});
}

TEST_F(SaveTest, AFailedStepLeavesTheFileWholeAndNoTemporaryFile) {
  // sizeof kNew is 19 with its closing zero, so the "one byte short" case lets 17 of the 18 bytes
  // through.
  const struct {
    const char* name;
    std::function<void(FaultIo&)> plan;
    FsError error;
  } cases[] = {
      {"no temporary file", [](FaultIo& io) { io.fail_step = SaveStep::CreateTemp, io.fail_error = EACCES; },
       FsError::PermissionDenied},
      {"disk full at once", [](FaultIo& io) { io.full_after = 0; }, FsError::DiskFull},
      {"disk full after 5 bytes", [](FaultIo& io) { io.full_after = 5; }, FsError::DiskFull},
      {"disk full one byte short", [](FaultIo& io) { io.full_after = sizeof kNew - 2; }, FsError::DiskFull},
      {"owner", [](FaultIo& io) { io.fail_step = SaveStep::CarryOwner, io.fail_error = EPERM; },
       FsError::PermissionDenied},
      {"attributes", [](FaultIo& io) { io.fail_step = SaveStep::CarryXattrs, io.fail_error = ENOTSUP; },
       FsError::Other},
      {"mode", [](FaultIo& io) { io.fail_step = SaveStep::CarryMode; }, FsError::NotReady},
      {"flush", [](FaultIo& io) { io.fail_step = SaveStep::Flush; }, FsError::NotReady},
      {"rename", [](FaultIo& io) { io.fail_step = SaveStep::Rename; }, FsError::NotReady},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultIo io;
    c.plan(io);
    EXPECT_EQ(SaveFile(file_, kNew, io), c.error);
    ExpectUntouched();
    // Every step after CreateTemp fails with a temporary file already in the folder, so the save
    // has to remove it on each of these ways out.
    EXPECT_EQ(Names(), std::set<std::string>{"memo.txt"});
  }
}

TEST_F(SaveTest, ShortWritesAndAFolderThatCannotBeFlushedStillSave) {
  FaultIo io;
  // 18 bytes at 3 a call take six writes, so the save has to go on from where each write stopped.
  io.write_at_most = 3;
  // By this step the rename is done and the new bytes stand under the name. Reporting a failure
  // would be wrong, so None is expected.
  io.fail_step = SaveStep::FlushFolder;
  EXPECT_EQ(SaveFile(file_, kNew, io), FsError::None);
  EXPECT_EQ(Slurp(file_), kNew);
  EXPECT_EQ(ModeOf(file_), 0640u);
}

TEST_F(SaveTest, EndingTheProcessAfterAnyStepLeavesOldOrNewBytesWhole) {
  // In the order in which the outcome turns: up to Flush the old bytes must remain, from Rename on
  // the new ones.
  const SaveStep steps[] = {SaveStep::CreateTemp, SaveStep::Write, SaveStep::CarryOwner, SaveStep::CarryXattrs,
                            SaveStep::CarryMode,  SaveStep::Flush, SaveStep::Rename,     SaveStep::FlushFolder};
  for (SaveStep step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    SetUp();
    // The child is ended in the middle of the save, and the parent then judges what is on disk.
    const int status = InChild([&] {
      FaultIo io;
      io.exit_after = step;
      SaveFile(file_, kNew, io);
      return 1;  // the save went past the step without ending
    });
    EXPECT_EQ(status, 0);
    const bool renamed = step == SaveStep::Rename || step == SaveStep::FlushFolder;
    EXPECT_EQ(Slurp(file_), renamed ? kNew : kOld);
    // Holds on both sides of the rename, so the mode must already be on the temporary file when it
    // takes over the name.
    EXPECT_EQ(ModeOf(file_), 0640u);
    for (const auto& name : Names())
      if (name != "memo.txt") sfs::remove(dir_ / name);  // what the ended process left
  }
}

TEST_F(SaveTest, AReadOnlyMountAndAFullFileSystemKeepTheFile) {
  const std::string ro = dir_ / "ro", small = dir_ / "small";
  sfs::create_directories(dir_ / "src");
  Put(dir_ / "src/memo.txt", kOld);
  chmod((dir_ / "src/memo.txt").c_str(), 0640);
  sfs::create_directories(ro);
  sfs::create_directories(small);
  const int status = InMountNamespace([&] {
    // A bind mount does not take the read-only flag in the call that creates it, so a second call
    // remounts it. The small tmpfs gives a disk that really runs full.
    if (mount((dir_ / "src").c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0 ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return kRefused;
    }
    // Each failed check sets its own bit, and the sum comes back as the child's status: 5 means
    // that checks 1 and 4 failed.
    int bad = 0;
    if (SaveFile(ro + "/memo.txt", kNew) != FsError::PermissionDenied) bad |= 1;
    if (Slurp(ro + "/memo.txt") != kOld || ModeOf(ro + "/memo.txt") != 0640) bad |= 2;
    Put(small + "/memo.txt", kOld);
    chmod((small + "/memo.txt").c_str(), 0640);
    Put(small + "/filler", std::string(60 * 1024, 'x'));  // what the disk holds less a few bytes
    if (SaveFile(small + "/memo.txt", std::string(16 * 1024, 'n')) != FsError::DiskFull) bad |= 4;
    if (Slurp(small + "/memo.txt") != kOld || ModeOf(small + "/memo.txt") != 0640) bad |= 8;
    // The two entries are memo.txt and filler; a third would be a temporary file left by the
    // failed save.
    if (std::distance(sfs::directory_iterator(small), sfs::directory_iterator()) != 2) bad |= 16;
    return bad;
  });
  if (status == kRefused) GTEST_SKIP() << "cannot mount in a private mount namespace here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vu::viewer
