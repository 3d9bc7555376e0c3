/*
 * Checks the vu::fs layer against real files: a test builds entries in a temporary folder, mostly
 * with plain POSIX calls, runs the layer on them, then compares the returned FsError and what is
 * left on disk. Failures that a healthy disk does not give are staged here: readdir is replaced by
 * a version armed through globals, a file-size limit stands in for a full disk, and seccomp
 * filters refuse system calls inside forked children. FsTest owns the temporary folder;
 * CrossDeviceTest adds one on a second file system and AttributeTest requires user extended
 * attributes. The globals outlive a test, so what is armed has to be used up or cleared before
 * other folders are read.
 */
#include "platform/fs/fs.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/platform/deep_tree.h"

// A directory read that fails part-way, as on a failing disk or a share that
// drops: once armed, reading the folder named here gives two names and then
// EIO, once.
static std::string g_fail_reading;
// Names still to be given before the failure. It counts down and stands at 0 once the failure has
// been given, so it has to be set again whenever g_fail_reading is. Names that start with a dot
// are not counted.
static int g_names_before_failure = 0;
// An entry removed once a read of its folder has reached the end, as by
// another program between reading the names and looking at each.
static std::string g_vanish_after_reading;

// Having C linkage and the library's own name, this definition is found before the C library's;
// dlsym with RTLD_NEXT then gets the one it hides, looked up once. The globals are read without a
// lock, so arm them only while no other thread is reading folders.
extern "C" dirent* readdir(DIR* d) {
  static auto real = reinterpret_cast<dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
  // This mode does not look at which folder is being read: the first read to reach its end
  // triggers it, so arm it right before the listing under test. By then the name of the doomed
  // entry has already been handed out, which leaves the caller holding a name with nothing behind
  // it. While it is armed, the failing mode below is not reached.
  if (!g_vanish_after_reading.empty()) {
    dirent* de = real(d);
    if (!de) {
      unlink(g_vanish_after_reading.c_str());
      g_vanish_after_reading.clear();
    }
    return de;
  }
  if (!g_fail_reading.empty()) {
    char link[64], path[4096];
    // A DIR* does not tell its path, so the folder is recognised by the /proc link of its
    // descriptor. The kernel gives that path resolved and absolute, so g_fail_reading must be
    // written the same way, without links or a trailing slash, to match.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(d));
    ssize_t n = readlink(link, path, sizeof path);
    // readlink adds no terminating NUL, so the string is built from the returned length.
    if (n > 0 && std::string(path, static_cast<size_t>(n)) == g_fail_reading) {
      dirent* de = nullptr;
      do {
        // With the count at 2, two calls give a name each and the third comes here. The mode is
        // disarmed before failing, so a later read of the same folder is whole. A null return also
        // means the end of the folder; only errno tells the caller that this one is a failure.
        if (g_names_before_failure == 0) {
          g_fail_reading.clear();
          errno = EIO;
          return nullptr;
        }
        // Skips "." and "..", and hidden names with them, so the count does not depend on where
        // the platform puts those two. A folder that ends before the count is used up returns null
        // here as an ordinary end, with the mode still armed.
        de = real(d);
      } while (de && de->d_name[0] == '.');
      if (de) --g_names_before_failure;
      return de;
    }
  }
  return real(d);
}

namespace vu::fs {
namespace {

namespace stdfs = std::filesystem;

// A name that is not UTF-8, as old disks carry them.
const std::string kRawName = "caf\xff" "e.txt";

// mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer. An
// empty result means that no folder was made, and the fixtures test for that.
std::string MakeTempDir(const char* base) {
  std::string tmpl = std::string(base) + "/vu-fs-XXXXXX";
  char* made = mkdtemp(tmpl.data());
  return made ? std::string(made) : std::string();
}

// Creates the file or empties an existing one. The stream is a temporary, closed at the end of the
// statement, so the bytes are in the file before the next line of a test runs.
void Put(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, just as an empty file does, so a test
// that cares about absence has to ask Exists or Names as well.
std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Stamps a link itself and not its target, and sets access and modification time alike. Call it
// after the last write to a file, and after the last entry is made in a folder, since either would
// move the time again.
void SetTime(const std::string& p, time_t sec, long nsec) {
  timespec t[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
}

// Uses lstat, so a link is reported as a link. On a missing path the test is marked failed but
// goes on with a zeroed struct.
struct stat Stat(const std::string& p) {
  struct stat st{};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Sorted, so that a comparison does not hang on the order the file system gives. Hidden names are
// included, which is what lets tests notice a temporary file left behind by a copy.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : stdfs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Gives a test an empty folder of its own. Paths are joined as plain bytes by P, so names that are
// not UTF-8 go through unchanged.
class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir(stdfs::temp_directory_path().c_str());
    ASSERT_FALSE(dir_.empty());
  }
  // Tests leave folders and files with rights taken away, and a folder without write and search
  // rights cannot be emptied. The iterator enters a folder only on the step after its rights were
  // widened. Errors go to ec, so a dangling link, which has no target to change, does not end the
  // cleaning.
  void TearDown() override {
    std::error_code ec;
    for (auto& e : stdfs::recursive_directory_iterator(dir_, ec))
      stdfs::permissions(e.path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(dir_, ec);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(FsTest, ListingGivesKindsSizesTimesAndRawNames) {
  Put(P("plain.txt"), "12345");
  SetTime(P("plain.txt"), 1000000000, 0);
  Put(P(".hidden"), "");
  Put(P(kRawName), "xy");
  Put(P("locked"), "abc");
  chmod(P("locked").c_str(), 0444);
  ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
  SetTime(P("sub"), 1200000000, 0);
  ASSERT_EQ(symlink("plain.txt", P("to_file").c_str()), 0);
  ASSERT_EQ(symlink("sub", P("to_dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", P("dangling").c_str()), 0);

  std::vector<DirEntry> list;
  ASSERT_EQ(ListDirectory(dir_, list), FsError::None);
  std::map<std::string, DirEntry> by_name;
  for (const auto& e : list) by_name[e.name] = e;
  ASSERT_EQ(by_name.size(), 8u);
  EXPECT_FALSE(by_name.count(".") || by_name.count(".."));

  struct Expect { std::string name; unsigned attributes; std::uint64_t size; };
  // What the listing gives for a link is its target's: to_file has the 5 bytes of plain.txt and
  // to_dir counts as a directory. The dangling link is still listed, with size 0 and no
  // attributes. A folder's size is given as 0, and mode 0444 shows as kReadOnly.
  const Expect table[] = {
      {"plain.txt", 0, 5}, {".hidden", kHidden, 0}, {kRawName, 0, 2},
      {"locked", kReadOnly, 3}, {"sub", kDirectory, 0}, {"to_file", 0, 5},
      {"to_dir", kDirectory, 0}, {"dangling", 0, 0},
  };
  for (const auto& x : table) {
    SCOPED_TRACE(x.name);
    ASSERT_TRUE(by_name.count(x.name));
    EXPECT_EQ(by_name[x.name].attributes, x.attributes);
    EXPECT_EQ(by_name[x.name].size, x.size);
  }
  EXPECT_EQ(by_name["plain.txt"].mtime, 1000000000);
  EXPECT_EQ(by_name["to_file"].mtime, 1000000000);  // the target's time
  EXPECT_EQ(by_name["sub"].mtime, 1200000000);

  // StatPath has to agree with the listing on a raw name and on a dangling link. Exists answers
  // for the link itself, so a dangling one exists while a missing name does not.
  DirEntry one;
  ASSERT_EQ(StatPath(P(kRawName), one), FsError::None);
  EXPECT_EQ(one.name, kRawName);
  EXPECT_EQ(one.size, 2u);
  ASSERT_EQ(StatPath(P("dangling"), one), FsError::None);
  EXPECT_EQ(one.size, 0u);
  EXPECT_TRUE(IsDirectory(P("to_dir")));
  EXPECT_FALSE(IsDirectory(P("plain.txt")));
  EXPECT_TRUE(Exists(P("dangling")));
  EXPECT_FALSE(Exists(P("missing")));
}

TEST_F(FsTest, FailuresComeBackWithTheirKind) {
  Put(P("file"), "x");
  ASSERT_EQ(mkdir(P("full").c_str(), 0755), 0);
  Put(P("full/inside"), "x");
  // Starts with one entry, so that the check below proves a failed listing empties the caller's
  // list.
  std::vector<DirEntry> list = {DirEntry{}};
  EXPECT_EQ(ListDirectory(P("missing"), list), FsError::FileNotFound);
  EXPECT_TRUE(list.empty());
  // The kernel says ENOENT both for a missing last name and for a missing parent, and FromErrno
  // turns ENOENT into FileNotFound. Telling PathNotFound apart here therefore takes more than the
  // error number.
  EXPECT_EQ(ListDirectory(P("missing/deeper"), list), FsError::PathNotFound);
  EXPECT_EQ(ListDirectory(P("file"), list), FsError::PathNotFound);

  EXPECT_EQ(DeleteFile(P("missing")), FsError::FileNotFound);
  EXPECT_EQ(DeleteFile(P("missing/x")), FsError::PathNotFound);
  EXPECT_EQ(DeleteFile(P("file/x")), FsError::PathNotFound);
  EXPECT_EQ(DeleteFile(P("full")), FsError::PathFileAccess);
  EXPECT_EQ(MakeDirectory(P("file")), FsError::FileExists);
  EXPECT_EQ(MakeDirectory(P("missing/x")), FsError::PathNotFound);
  EXPECT_EQ(RemoveDirectory(P("full")), FsError::PathFileAccess);
  EXPECT_EQ(RemoveDirectory(P("missing")), FsError::FileNotFound);
  EXPECT_EQ(CopyFile(P("missing"), P("copy"), false), FsError::FileNotFound);
  EXPECT_EQ(CopyFile(P("full"), P("copy"), false), FsError::PathFileAccess);
  EXPECT_EQ(CopyFile(P("file"), P("missing/copy"), false), FsError::PathNotFound);
  EXPECT_EQ(RenamePath(P("missing"), P("x"), false), FsError::FileNotFound);
  EXPECT_TRUE(stdfs::exists(P("full/inside")));

  // Several error numbers share one kind, such as ENOSPC and EDQUOT. EINVAL stands for a number
  // without a kind of its own, which comes back as Other.
  const std::pair<int, FsError> errnos[] = {
      {ENOENT, FsError::FileNotFound}, {ENOTDIR, FsError::PathNotFound},
      {EACCES, FsError::PermissionDenied}, {EROFS, FsError::PermissionDenied},
      {EEXIST, FsError::FileExists}, {ENOSPC, FsError::DiskFull}, {EDQUOT, FsError::DiskFull},
      {EBUSY, FsError::PathFileAccess}, {ENOTEMPTY, FsError::PathFileAccess},
      {EIO, FsError::NotReady}, {ENOMEDIUM, FsError::NotReady}, {EINVAL, FsError::Other},
  };
  for (auto [err, kind] : errnos) EXPECT_EQ(FromErrno(err), kind) << err;
  EXPECT_STRNE(FsErrorText(FsError::DiskFull), FsErrorText(FsError::Other));
}

TEST_F(FsTest, CopyKeepsContentTimeAndMode) {
  std::string data(300000, 'a');
  // Cut to a byte, i * 7 runs through all 256 values before it repeats (0, 7, ... 252, 3, ...), as
  // 7 and 256 have no common factor. NUL and high bytes are thus in the data, and a copy that
  // treated it as text would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Put(P(kRawName), data);
  chmod(P(kRawName).c_str(), 0750);
  // The time is set after writing, and down to the nanosecond, so a copy that kept whole seconds
  // only would fail below.
  SetTime(P(kRawName), 1234567890, 123456789);
  ASSERT_EQ(mkdir(P("to").c_str(), 0755), 0);

  ASSERT_EQ(CopyFile(P(kRawName), P("to/" + kRawName), false), FsError::None);
  EXPECT_EQ(Slurp(P("to/" + kRawName)), data);
  struct stat st = Stat(P("to/" + kRawName));
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(Names(P("to")), std::vector<std::string>{kRawName});  // no temporary left
}

// After a refusal the contents are read back, because the right error with a damaged file would
// still be a loss. Copying a file onto itself is refused even with overwrite, where opening the
// destination for writing would empty the source.
TEST_F(FsTest, CopyRefusesWhatItMustNotReplace) {
  Put(P("src"), "new");
  Put(P("dst"), "old");
  EXPECT_EQ(CopyFile(P("src"), P("dst"), false), FsError::FileExists);
  EXPECT_EQ(Slurp(P("dst")), "old");
  EXPECT_EQ(CopyFile(P("src"), P("src"), true), FsError::PathFileAccess);
  EXPECT_EQ(Slurp(P("src")), "new");
  // rename(2) asks for rights on the folder, not on the file it replaces, so a read-only
  // destination is kept only if the layer looks at its mode itself.
  chmod(P("dst").c_str(), 0444);
  EXPECT_EQ(CopyFile(P("src"), P("dst"), true), FsError::PermissionDenied);
  EXPECT_EQ(Slurp(P("dst")), "old");
  chmod(P("dst").c_str(), 0644);
  EXPECT_EQ(CopyFile(P("src"), P("dst"), true), FsError::None);
  EXPECT_EQ(Slurp(P("dst")), "new");
  // Opening a pipe for reading would normally wait for a writer, so the copy has to learn what the
  // source is before it reads. The refused copy must not leave pipe_copy behind either, as the
  // list of names shows.
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0644), 0);
  EXPECT_EQ(CopyFile(P("pipe"), P("pipe_copy"), false), FsError::PathFileAccess);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"dst", "pipe", "src"}));
}

TEST_F(FsTest, CopyThatRunsOutOfRoomLeavesTheOldDestinationWhole) {
  // A file-size limit makes every write past it fail as a full disk would.
  Put(P("big"), std::string(1 << 20, 'b'));
  Put(P("dst"), "old");
  // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal ignored,
  // write(2) fails with an error that the copy can report.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Only the soft limit is lowered, to 65536 bytes against the 1048576 of the source, so the copy
  // fails part-way. Keeping the hard limit lets the old value be put back without privilege. Both
  // limit and handler are restored before the checks, so the rest of the test process is not bound
  // by them.
  rlimit small = {65536, old_limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  FsError e = CopyFile(P("big"), P("dst"), true);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(e, FsError::DiskFull);
  EXPECT_EQ(Slurp(P("dst")), "old");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"big", "dst"}));
}

TEST_F(FsTest, RenameReplacesOnlyFilesAndOnlyWhenAsked) {
  Put(P("a"), "A");
  Put(P("b"), "B");
  ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(P("e").c_str(), 0755), 0);
  EXPECT_EQ(RenamePath(P("a"), P("b"), false), FsError::FileExists);
  EXPECT_EQ(RenamePath(P("d"), P("e"), false), FsError::FileExists);
  // rename(2) would replace an empty folder such as e with another folder, so this refusal is a
  // rule of the layer: overwrite applies to files only.
  EXPECT_EQ(RenamePath(P("d"), P("e"), true), FsError::PathFileAccess);
  EXPECT_EQ(RenamePath(P("a"), P("d"), true), FsError::PathFileAccess);
  chmod(P("b").c_str(), 0444);
  EXPECT_EQ(RenamePath(P("a"), P("b"), true), FsError::PermissionDenied);  // read-only target
  chmod(P("b").c_str(), 0644);
  EXPECT_EQ(Slurp(P("a")), "A");
  EXPECT_EQ(Slurp(P("b")), "B");
  EXPECT_EQ(RenamePath(P("a"), P("b"), true), FsError::None);
  EXPECT_EQ(Slurp(P("b")), "A");
  EXPECT_EQ(RenamePath(P("b"), P(kRawName), false), FsError::None);
  EXPECT_EQ(RenamePath(P(kRawName), P("d/" + kRawName), false), FsError::None);
  EXPECT_EQ(Slurp(P("d/" + kRawName)), "A");
  // Two names of one file: rename(2) would do nothing and call it done.
  ASSERT_EQ(link(P("d/" + kRawName).c_str(), P("twin").c_str()), 0);
  // Without overwrite the name is simply taken. With it the answer is PathFileAccess, as for
  // copying a file onto itself, and not a success that leaves both names in place.
  EXPECT_EQ(RenamePath(P("twin"), P("d/" + kRawName), false), FsError::FileExists);
  EXPECT_EQ(RenamePath(P("twin"), P("d/" + kRawName), true), FsError::PathFileAccess);
  EXPECT_EQ(MovePath(P("twin"), P("d/" + kRawName), false), FsError::FileExists);
  EXPECT_TRUE(Exists(P("twin")));
}

// unlink(2) needs rights on the folder only and would remove a 0444 file, so the refusal for "ro"
// comes from the layer. Raw names are tried for files and folders alike, since 0xfe and 0xff occur
// nowhere in UTF-8.
TEST_F(FsTest, DeleteAndRemoveRespectReadOnlyAndReachRawNames) {
  Put(P(kRawName), "x");
  EXPECT_EQ(DeleteFile(P(kRawName)), FsError::None);
  EXPECT_FALSE(Exists(P(kRawName)));
  Put(P("ro"), "x");
  chmod(P("ro").c_str(), 0444);
  EXPECT_EQ(DeleteFile(P("ro")), FsError::PermissionDenied);
  EXPECT_TRUE(Exists(P("ro")));
  ASSERT_EQ(MakeDirectory(P("d\xfe")), FsError::None);
  EXPECT_TRUE(IsDirectory(P("d\xfe")));
  EXPECT_EQ(RemoveDirectory(P("d\xfe")), FsError::None);
  EXPECT_FALSE(Exists(P("d\xfe")));
  EXPECT_EQ(RemoveDirectory(P("ro")), FsError::PathNotFound);
}

// rename(2) cannot move between file systems, so moves from dir_ to other_ have to copy and then
// delete. These tests are about that path and are skipped where /dev/shm is not a separate file
// system.
class CrossDeviceTest : public FsTest {
 protected:
  void SetUp() override {
    FsTest::SetUp();
    other_ = MakeTempDir("/dev/shm");
    if (other_.empty() || SameFileSystem(dir_, other_))
      GTEST_SKIP() << "needs a second file system at /dev/shm";
  }
  // Runs after a skip in SetUp too, so other_ may be empty here.
  void TearDown() override {
    std::error_code ec;
    if (!other_.empty()) stdfs::remove_all(other_, ec);
    FsTest::TearDown();
  }
  std::string other_;
};

TEST_F(CrossDeviceTest, MoveCopiesTheTreeWithTimesThenDeletesTheSource) {
  ASSERT_EQ(mkdir(P("tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(P("tree/inner").c_str(), 0750), 0);
  Put(P("tree/inner/" + kRawName), "deep");
  SetTime(P("tree/inner/" + kRawName), 1111111111, 5);
  ASSERT_EQ(symlink("inner", P("tree/link").c_str()), 0);
  // Set after the file inside was made, since adding an entry changes a folder's time. The move
  // faces the same order: it can give the copied folder its time only once the folder is filled,
  // which the check for 1222222222 shows.
  SetTime(P("tree/inner"), 1222222222, 0);
  Put(P("single"), "one");
  SetTime(P("single"), 1333333333, 0);

  // Neither second path exists yet. The answer has to come from the part of the path that does,
  // here other_ and dir_, so a move can be judged before its destination is made.
  EXPECT_FALSE(SameFileSystem(P("tree"), other_ + "/not/yet"));
  EXPECT_TRUE(SameFileSystem(P("tree"), P("missing/child")));

  ASSERT_EQ(MovePath(P("tree"), other_ + "/tree", false), FsError::None);
  ASSERT_EQ(MovePath(P("single"), other_ + "/single", false), FsError::None);
  EXPECT_FALSE(Exists(P("tree")));
  EXPECT_FALSE(Exists(P("single")));
  EXPECT_EQ(Slurp(other_ + "/tree/inner/" + kRawName), "deep");
  struct stat st = Stat(other_ + "/tree/inner/" + kRawName);
  EXPECT_EQ(st.st_mtim.tv_sec, 1111111111);
  EXPECT_EQ(st.st_mtim.tv_nsec, 5);
  st = Stat(other_ + "/tree/inner");
  EXPECT_EQ(st.st_mtim.tv_sec, 1222222222);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // The link inside the tree arrives as a link; following it would have produced a second copy of
  // inner.
  EXPECT_TRUE(S_ISLNK(Stat(other_ + "/tree/link").st_mode));
  EXPECT_EQ(Stat(other_ + "/single").st_mtim.tv_sec, 1333333333);

  Put(P("single"), "two");
  EXPECT_EQ(MovePath(P("single"), other_ + "/single", false), FsError::FileExists);
  EXPECT_EQ(MovePath(P("single"), other_ + "/single", true), FsError::None);
  EXPECT_EQ(Slurp(other_ + "/single"), "two");
}

// The pipe makes the copy fail inside the tree. Nothing of the source may be deleted until the
// whole copy has succeeded, and what was already copied has to be removed again, so the outcome is
// the same whichever entry is read first.
TEST_F(CrossDeviceTest, FailedMoveLeavesTheSourceWholeAndNoPartialCopy) {
  ASSERT_EQ(mkdir(P("tree").c_str(), 0755), 0);
  Put(P("tree/a"), "a");
  ASSERT_EQ(mkfifo(P("tree/pipe").c_str(), 0644), 0);  // cannot be copied
  Put(P("tree/z"), "z");
  EXPECT_EQ(MovePath(P("tree"), other_ + "/tree", false), FsError::PathFileAccess);
  EXPECT_EQ(Names(P("tree")), (std::vector<std::string>{"a", "pipe", "z"}));
  EXPECT_FALSE(Exists(other_ + "/tree"));
}

TEST_F(CrossDeviceTest, ReadFailurePartWayThroughATreeStopsTheMoveBeforeAnythingIsDeleted) {
  ASSERT_EQ(mkdir(P("tree").c_str(), 0755), 0);
  for (const char* n : {"a", "b", "c", "d", "e"}) Put(P("tree/") + n, n);
  // Two of the five names are given and then EIO. A reader that took the null for the end of the
  // folder would copy two files, call the tree complete and delete all five.
  g_fail_reading = P("tree");
  g_names_before_failure = 2;
  FsError e = MovePath(P("tree"), other_ + "/tree", false);
  // Disarms the mode in case the move never got as far as the failure, since Names reads the same
  // folder below.
  g_fail_reading.clear();
  EXPECT_EQ(e, FsError::NotReady);
  EXPECT_EQ(Names(P("tree")), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_FALSE(Exists(other_ + "/tree"));
}

TEST_F(CrossDeviceTest, MoveOfALinkOrPipeReplacesOnlyWhatItCanMake) {
  // A pipe cannot be carried over: the file it would replace stays.
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0644), 0);
  Put(other_ + "/pipe", "kept");
  EXPECT_EQ(MovePath(P("pipe"), other_ + "/pipe", true), FsError::PathFileAccess);
  EXPECT_EQ(Slurp(other_ + "/pipe"), "kept");
  EXPECT_TRUE(Exists(P("pipe")));

  // The target does not exist, and it need not: the link moves as its text. Exists is true for a
  // dangling link, so the later check proves that the link itself has gone from the source.
  ASSERT_EQ(symlink("target", P("link").c_str()), 0);
  Put(other_ + "/link", "old");
  EXPECT_EQ(MovePath(P("link"), other_ + "/link", false), FsError::FileExists);
  EXPECT_EQ(Slurp(other_ + "/link"), "old");
  EXPECT_EQ(MovePath(P("link"), other_ + "/link", true), FsError::None);
  EXPECT_TRUE(S_ISLNK(Stat(other_ + "/link").st_mode));
  EXPECT_FALSE(Exists(P("link")));
  EXPECT_EQ(Names(other_), (std::vector<std::string>{"link", "pipe"}));
}

TEST_F(FsTest, NodeListingTellsLinksPipesAndFoldersApart) {
  Put(P("file"), "abc");
  ASSERT_EQ(mkdir(P("dir").c_str(), 0750), 0);
  ASSERT_EQ(symlink("dir", P("to-dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", P("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
  std::vector<Node> nodes;
  ASSERT_EQ(ListNodes(dir_, nodes), FsError::None);
  std::map<std::string, Node> by_name;
  for (auto& n : nodes) by_name[n.name] = n;
  ASSERT_EQ(by_name.size(), 5u);
  // Unlike ListDirectory, this listing does not follow links: to-dir is a Link and not a
  // Directory, and a pipe has a kind of its own. The mode comes without the file type bits, so it
  // compares equal to 0750.
  EXPECT_EQ(by_name["file"].kind, NodeKind::File);
  EXPECT_EQ(by_name["file"].size, 3u);
  EXPECT_EQ(by_name["dir"].kind, NodeKind::Directory);
  EXPECT_EQ(by_name["dir"].mode, 0750u);
  EXPECT_EQ(by_name["to-dir"].kind, NodeKind::Link);
  EXPECT_EQ(by_name["dangling"].kind, NodeKind::Link);
  EXPECT_EQ(by_name["pipe"].kind, NodeKind::Special);
  // StatNode does follow the link: the inode it gives for to-dir is that of dir.
  Node followed;
  ASSERT_EQ(StatNode(P("to-dir"), followed), FsError::None);
  EXPECT_EQ(followed.inode, by_name["dir"].inode);
  EXPECT_EQ(ListNodes(P("missing"), nodes), FsError::FileNotFound);

  // The tree copy's listing tells the same kinds, by path or from the open
  // folder that holds it, and keeps the folder open for its entries, as a
  // walk goes down.
  Put(P("dir/inner"), "x");
  FolderRef above = OpenFolderAt(nullptr, stdfs::path(dir_).parent_path().string());
  ASSERT_TRUE(above);
  // The first pass has no open folder and goes by path; the second starts from the open parent of
  // dir_ and hands each opened folder on to the next level. Both must give the same kinds.
  for (const FolderRef& in : {FolderRef(), above}) {
    SCOPED_TRACE(in ? "from the open folder" : "by path");
    std::vector<Node> kinds;
    FolderRef kept, below;
    ASSERT_EQ(ListKinds(dir_, in, kinds, kept), FsError::None);
    ASSERT_EQ(kinds.size(), 5u);
    for (const auto& n : kinds) EXPECT_EQ(n.kind, by_name[n.name].kind) << n.name;
    ASSERT_TRUE(kept);
    ASSERT_EQ(ListKinds(P("dir"), in ? kept : nullptr, kinds, below), FsError::None);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0].name, "inner");
    struct stat st;
    // Looks up a bare name from the returned descriptor, which works only if below really holds
    // dir open.
    EXPECT_EQ(fstatat(below->fd(), "inner", &st, 0), 0);
    // Both outputs are still filled from the call before, so the failure has to reset the folder
    // as well as the list.
    EXPECT_EQ(ListKinds(P("missing"), in ? kept : nullptr, kinds, below), FsError::FileNotFound);
    EXPECT_FALSE(below);
    EXPECT_TRUE(kinds.empty());
  }
  EXPECT_FALSE(OpenFolderAt(nullptr, P("to-dir")));  // never through a link
}

TEST_F(FsTest, AFolderTallyCountsFilesAndLinksAndNamesItsFolders) {
  Put(P("file"), "abc");
  Put(P("more"), std::string(5000, 'x'));
  ASSERT_EQ(mkdir(P("dir").c_str(), 0750), 0);
  Put(P("dir/inner"), "not counted here");
  ASSERT_EQ(symlink("dir", P("to-dir").c_str()), 0);  // a link, never a folder
  ASSERT_EQ(symlink("nowhere", P("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
  FolderTally t;
  ASSERT_EQ(TallyFolder(dir_, t), FsError::None);
  // Only names directly in the folder count: dir is named for a later visit and its inner file is
  // left out. Links add to the files but not to the bytes, and the pipe adds to neither, which
  // gives 4 files and 3 + 5000 = 5003 bytes.
  EXPECT_EQ(t.folders, (std::vector<std::string>{"dir"}));
  EXPECT_EQ(t.files, 4u);  // file, more and the two links
  EXPECT_EQ(t.bytes, 5003u);

  EXPECT_EQ(TallyFolder(P("missing"), t), FsError::FileNotFound);
  EXPECT_EQ(TallyFolder(P("file"), t), FsError::PathNotFound);
  // The flag is already set when the call begins, so the tally gives up with Other and leaves no
  // half-made counts behind.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(TallyFolder(dir_, t, &stop), FsError::Other);
  EXPECT_EQ(t.files, 0u);
  EXPECT_TRUE(t.folders.empty());
}

TEST_F(FsTest, SlicedCopyArrivesWholeOrLeavesNothing) {
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  Put(P("big"), data);
  SetTime(P("big"), 1000000000, 0);
  chmod(P("big").c_str(), 0640);
  {
    // The copy object owns the unfinished destination: leaving this scope without Finish is how a
    // copy is cancelled, and the folder must then hold only the source.
    std::unique_ptr<FileCopy> c;
    ASSERT_EQ(FileCopy::Open(P("big"), P("half"), true, c), FsError::None);
    bool done = false;
    ASSERT_EQ(c->Step(65536, done), FsError::None);
    EXPECT_FALSE(done);
    EXPECT_EQ(c->copied(), 65536u);
  }  // dropped part-way: no partial file under any name
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"big"}));

  // Unnamed until finished; where unnamed files are refused, a hidden
  // temporary name beside it.
  for (CopyStaging staging : {CopyStaging::Unnamed, CopyStaging::TemporaryName}) {
    const bool unnamed = staging == CopyStaging::Unnamed;
    SCOPED_TRACE(unnamed ? "unnamed" : "temporary name");
    std::unique_ptr<FileCopy> c;
    ASSERT_EQ(FileCopy::Open(P("big"), P("copy"), true, c, nullptr, staging), FsError::None);
    EXPECT_EQ(c->unnamed(), unnamed);
    int steps = 0;
    for (bool done = false; !done; ++steps) ASSERT_EQ(c->Step(65536, done), FsError::None);
    // Looked at when the bytes are all there but Finish has not run. The destination name must not
    // be visible yet in either staging, so that nobody can take an unfinished file for the copy.
    std::vector<std::string> waiting = Names(dir_);
    if (unnamed) {
      EXPECT_EQ(waiting, (std::vector<std::string>{"big"}));
    } else {
      ASSERT_EQ(waiting.size(), 2u);
      // rfind with position 0 asks whether the name starts with this text. The temporary is the
      // first of the two because '.' sorts before 'b'.
      EXPECT_EQ(waiting[0].rfind(".copy.vu-", 0), 0u) << waiting[0];
    }
    ASSERT_EQ(c->Finish(), FsError::None);
    // 300000 bytes in slices of 65536 take four full steps (262144) and a fifth for the other
    // 37856. A further step may be needed to find the end, hence at least 5 and not exactly 5.
    EXPECT_GE(steps, 5);
    EXPECT_EQ(Slurp(P("copy")), data);
    EXPECT_EQ(Stat(P("copy")).st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(Stat(P("copy")).st_mode & 0777, 0640u);
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"big", "copy"}));
    // Frees the name, so the second staging starts from the same state as the first.
    ASSERT_EQ(unlink(P("copy").c_str()), 0);
  }
}

TEST_F(FsTest, ASlicedCopyReadsOnPastTheSizeTheFileHadWhenOpened) {
  // The copy ends where reading ends, not at the size first seen.
  const std::string head(100000, 'h'), tail(70000, 't');
  Put(P("growing"), head);
  std::unique_ptr<FileCopy> c;
  ASSERT_EQ(FileCopy::Open(P("growing"), P("copy"), true, c), FsError::None);
  bool done = false;
  ASSERT_EQ(c->Step(65536, done), FsError::None);
  ASSERT_FALSE(done);
  {
    // The first step took 65536 of the 100000 bytes, so the file grows in mid-copy. The stream
    // closes at once, which puts the tail in the file before the next step; the copy must come to
    // 170000 bytes.
    std::ofstream(P("growing"), std::ios::app | std::ios::binary) << tail;
  }
  while (!done) ASSERT_EQ(c->Step(65536, done), FsError::None);
  ASSERT_EQ(c->Finish(), FsError::None);
  EXPECT_EQ(Slurp(P("copy")), head + tail);
}

TEST_F(FsTest, ANameTakenWhileTheCopyRanIsReplacedOnlyWhereItWasLookedAt) {
  Put(P("src"), "new");
  // With name_free the caller says that nothing is at the destination. If something has turned up
  // by the time of Finish, nobody agreed to lose it, so even overwrite does not replace it.
  struct Case { bool overwrite, name_free; FsError error; std::string left; };
  const Case cases[] = {
      {true, false, FsError::None, "new"},          // replaced, as a rename over it would
      {false, false, FsError::FileExists, "late"},  // never replaces
      {true, true, FsError::FileExists, "late"},    // not looked at: left alone
  };
  for (CopyStaging staging : {CopyStaging::Unnamed, CopyStaging::TemporaryName}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << (staging == CopyStaging::Unnamed) << c.overwrite << c.name_free);
      std::unique_ptr<FileCopy> copy;
      ASSERT_EQ(FileCopy::Open(P("src"), P("dst"), c.overwrite, copy, nullptr, staging, c.name_free),
                FsError::None);
      for (bool done = false; !done;) ASSERT_EQ(copy->Step(1 << 20, done), FsError::None);
      // The name is taken after the last step and before Finish, the one moment at which Open's
      // look at the destination is out of date.
      Put(P("dst"), "late");
      EXPECT_EQ(copy->Finish(), c.error);
      // Drops the copy before the folder is read, so that what a failed Finish left to the
      // destructor is cleaned up by then.
      copy.reset();
      EXPECT_EQ(Slurp(P("dst")), c.left);
      EXPECT_EQ(Names(dir_), (std::vector<std::string>{"dst", "src"}));  // no temporary name left
      ASSERT_EQ(unlink(P("dst").c_str()), 0);
    }
  }
}

// Runs `body` in a child in which the system call `nr` fails with `err`
// whenever argument `arg` has one of the bits `bits` (its low half, as on
// the little-endian machines this runs on); 77 when no filter can be set.
int InChildRefusing(int nr, int arg, __u32 bits, int err, const std::function<int()>& body) {
  // A seccomp filter cannot be taken off again, so it is set in a child, and the test process
  // keeps all its system calls.
  pid_t pid = fork();
  if (pid == 0) {
    // Jumps count from the next instruction. A call other than nr skips 3 and lands on ALLOW; for
    // nr, the argument's low word is loaded (arguments are 8 bytes apart) and, if none of the bits
    // is set, 1 is skipped, again to ALLOW. Only nr with a matching bit reaches the error return.
    // Adding an instruction means recounting both jumps.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(nr), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, args) + 8 * arg)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(err)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog = {static_cast<unsigned short>(std::size(code)), code};
    // Without privilege the kernel accepts a filter only after PR_SET_NO_NEW_PRIVS, so the order
    // of the two calls matters.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
      _exit(77);
    // _exit ends the child at once. Returning would let it go on through the test and its
    // TearDown, which deletes the folder the parent is still using. The body's own results have to
    // stay clear of 77.
    _exit(body());
  }
  int status = 0;
  // A failed fork or wait, or a child ended by a signal, gives -1, which no exit status can equal.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(FsTest, ACopyArrivesWhereUnnamedFilesOrLinkingTheDescriptorAreRefused) {
  Put(P("src"), "payload");
  struct Case { const char* what; int nr, arg; __u32 bits; int err; bool unnamed; };
  // The argument number picks the flags of each call: the third of openat and the fifth of linkat,
  // counted from 0. The last field tells which staging must result, so the first case has to fall
  // back to a temporary name while the second stays unnamed and still gets linked.
  const Case cases[] = {
      // A file system without O_TMPFILE: a temporary name instead.
      {"no unnamed files", SYS_openat, 2, 020000000 /* __O_TMPFILE */, EOPNOTSUPP, false},
      // A kernel that links a descriptor only for the privileged: through /proc.
      {"no linking the descriptor", SYS_linkat, 4, AT_EMPTY_PATH, ENOENT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed assertion in the child would not reach the parent's results, so the body returns a
    // number that tells which step went wrong. The file it leaves on disk is then checked by the
    // parent.
    int status = InChildRefusing(c.nr, c.arg, c.bits, c.err, [&] {
      std::unique_ptr<FileCopy> copy;
      if (FileCopy::Open(P("src"), P("dst"), false, copy) != FsError::None) return 1;
      if (copy->unnamed() != c.unnamed) return 2;
      for (bool done = false; !done;)
        if (copy->Step(1 << 20, done) != FsError::None) return 3;
      return copy->Finish() == FsError::None ? 0 : 4;
    });
    if (status == 77) GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Slurp(P("dst")), "payload");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"dst", "src"}));
    ASSERT_EQ(unlink(P("dst").c_str()), 0);
  }
}

TEST_F(FsTest, SlicedCopyTellsWhyItRefused) {
  Put(P("a"), "a");
  Put(P("ro"), "old");
  chmod(P("ro").c_str(), 0444);
  ASSERT_EQ(mkdir(P("dir").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
  // The reason comes in addition to the error, as PathFileAccess alone covers three of these
  // cases. An existing name without overwrite is reported as Exists even where the target is also
  // read-only, and a plain failure such as a missing source leaves the reason at None.
  struct Case { std::string from, to; bool overwrite; FsError error; CopyRefusal why; };
  const Case cases[] = {
      {P("a"), P("a"), true, FsError::PathFileAccess, CopyRefusal::OntoItself},
      {P("a"), P("ro"), true, FsError::PermissionDenied, CopyRefusal::ReadOnlyTarget},
      {P("a"), P("dir"), true, FsError::PathFileAccess, CopyRefusal::FolderTarget},
      {P("a"), P("ro"), false, FsError::FileExists, CopyRefusal::Exists},
      {P("pipe"), P("p2"), true, FsError::PathFileAccess, CopyRefusal::NotAFile},
      {P("missing"), P("m2"), true, FsError::FileNotFound, CopyRefusal::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    std::unique_ptr<FileCopy> copy;
    CopyRefusal why = CopyRefusal::None;
    EXPECT_EQ(FileCopy::Open(c.from, c.to, c.overwrite, copy, &why), c.error);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(copy, nullptr);
  }
  EXPECT_EQ(Slurp(P("ro")), "old");
}

TEST_F(FsTest, LinksFoldersAndModes) {
  ASSERT_EQ(symlink("../elsewhere", P("link").c_str()), 0);
  ASSERT_EQ(CopyLink(P("link"), P("link2")), FsError::None);
  char target[64] = {};
  // readlink does not terminate the text; the zeroed array, read one byte short, does. The copied
  // link must hold the very same relative text, whether or not it leads anywhere.
  ASSERT_GT(readlink(P("link2").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../elsewhere");
  EXPECT_EQ(CopyLink(P("link"), P("link2")), FsError::FileExists);  // never replaces

  ASSERT_EQ(mkdir(P("src").c_str(), 0751), 0);
  SetTime(P("src"), 900000000, 0);
  // The new folder is open to its owner alone until CopyFolderAttributes gives it the mode and
  // time of src, so that call belongs after the folder has been filled.
  ASSERT_EQ(MakePrivateDirectory(P("dst")), FsError::None);
  EXPECT_EQ(Stat(P("dst")).st_mode & 0777, 0700u);
  ASSERT_EQ(CopyFolderAttributes(P("src"), P("dst")), FsError::None);
  EXPECT_EQ(Stat(P("dst")).st_mode & 0777, 0751u);
  EXPECT_EQ(Stat(P("dst")).st_mtim.tv_sec, 900000000);

  ASSERT_EQ(SetMode(P("dst"), 0705), FsError::None);
  EXPECT_EQ(Stat(P("dst")).st_mode & 0777, 0705u);
  // chmod(2) would follow the link and change whatever it points to, so links are refused for
  // modes and attributes alike.
  EXPECT_EQ(SetMode(P("link"), 0700), FsError::PathFileAccess);
  EXPECT_EQ(SetAttributes(P("link"), kReadOnly), FsError::PathFileAccess);
  EXPECT_EQ(SyncFileSystem(dir_), FsError::None);

  // Starts as true, so the check proves that RenameNew sets it even when it fails for another
  // reason, here a name that is taken.
  bool cross = true;
  Put(P("f"), "");
  EXPECT_EQ(RenameNew(P("f"), P("src"), cross), FsError::FileExists);
  EXPECT_FALSE(cross);
  EXPECT_EQ(RenameNew(P("f"), P("g"), cross), FsError::None);
}

// Needs a temporary folder that can store user extended attributes, which SetUp finds out by
// writing one. The probe file stays in the folder, so a test that compares whole listings has to
// remove it first.
class AttributeTest : public FsTest {
 protected:
  void SetUp() override {
    FsTest::SetUp();
    Put(P("probe"), "");
    if (setxattr(P("probe").c_str(), "user.DOSATTRIB", "0x0", 3, 0) != 0)
      GTEST_SKIP() << "the temporary folder has no user extended attributes";
  }
  // Reads the raw text around the layer, to show what is really stored. "none" is also the answer
  // for a value of more than 64 bytes, which the buffer cannot take.
  static std::string Stored(const std::string& p) {
    char buf[64];
    ssize_t n = getxattr(p.c_str(), "user.DOSATTRIB", buf, sizeof buf);
    return n < 0 ? "none" : std::string(buf, static_cast<size_t>(n));
  }
};

TEST_F(AttributeTest, SetAndGetThroughWriteBitAndDosAttrib) {
  Put(P(kRawName), "x");
  chmod(P(kRawName).c_str(), 0644);
  // Read-only lives in the mode's write bits and the others in the stored text: hidden 0x2, system
  // 0x4 and archive 0x20, so hidden with archive is 0x22. The cases share one file and run in
  // order; the third starts at 0444, where writing an extended attribute is refused until the
  // owner may write again.
  struct Case { unsigned set; std::string stored; mode_t mode; };
  const Case cases[] = {
      {kArchive, "0x20", 0644},
      {kHidden | kSystem | kReadOnly, "0x6", 0444},
      {kHidden | kArchive | kReadOnly, "0x22", 0444},  // written while read-only
      {0, "0x0", 0644},
      {kReadOnly | kDirectory, "0x0", 0444},  // the directory bit is never set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(SetAttributes(P(kRawName), c.set), FsError::None);
    // A value that no case expects, so a call that reports success without filling it in would
    // show.
    unsigned got = 99;
    ASSERT_EQ(GetAttributes(P(kRawName), got), FsError::None);
    EXPECT_EQ(got, c.set & ~static_cast<unsigned>(kDirectory));
    EXPECT_EQ(Stored(P(kRawName)), c.stored);
    EXPECT_EQ(Stat(P(kRawName)).st_mode & 0777, c.mode);
  }
  ASSERT_EQ(SetAttributes(P(kRawName), 0), FsError::None);
  EXPECT_EQ(Stat(P(kRawName)).st_mode & 0777, 0644u);  // clearing gives only the owner write
}

TEST_F(AttributeTest, CopiesCarryStoredAttributes) {
  Put(P("f"), "x");
  ASSERT_EQ(SetAttributes(P("f"), kHidden | kArchive), FsError::None);
  ASSERT_EQ(CopyFile(P("f"), P("g"), false), FsError::None);
  EXPECT_EQ(Stored(P("g")), "0x22");
  ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
  ASSERT_EQ(SetAttributes(P("d"), kSystem), FsError::None);
  ASSERT_EQ(MakePrivateDirectory(P("e")), FsError::None);
  ASSERT_EQ(CopyFolderAttributes(P("d"), P("e")), FsError::None);
  EXPECT_EQ(Stored(P("e")), "0x4");
}

TEST_F(AttributeTest, ReadsSambaFormsAndReportsDirectories) {
  ASSERT_EQ(mkdir(P("dir").c_str(), 0755), 0);
  const char samba[] = "0x22\0\x03\x00\x03\x00";  // hex text, NUL, binary block
  // The literal contains NULs, so its length comes from sizeof, less the terminator the compiler
  // adds. Reading must stop at the first NUL and ignore the block after it.
  ASSERT_EQ(setxattr(P("dir").c_str(), "user.DOSATTRIB", samba, sizeof samba - 1, 0), 0);
  unsigned got = 0;
  ASSERT_EQ(GetAttributes(P("dir"), got), FsError::None);
  // The stored text has only 0x22, hidden and archive; the directory bit comes from the entry
  // itself.
  EXPECT_EQ(got, unsigned{kDirectory | kHidden | kArchive});
  // Bits we do not manage stay as they were.
  Put(P("f"), "");
  ASSERT_EQ(setxattr(P("f").c_str(), "user.DOSATTRIB", "0x120", 5, 0), 0);
  // Of 0x120, the archive bit 0x20 is managed here and not asked for, so it goes; 0x100 is kept
  // and hidden adds 0x2, giving 0x102.
  ASSERT_EQ(SetAttributes(P("f"), kHidden), FsError::None);
  EXPECT_EQ(Stored(P("f")), "0x102");
  EXPECT_EQ(GetAttributes(P("missing"), got), FsError::FileNotFound);
  EXPECT_EQ(SetAttributes(P("missing"), kHidden), FsError::FileNotFound);
}

// The scan's listing in a child process in which getxattrat(2) fails with
// `refused` (0: left alone), as on kernels before 6.13 (ENOSYS) or in a
// sandbox (EPERM). Gives "name=attributes" lines, or "no seccomp".
std::string ScanAttributesWithout(const std::string& dir, int refused) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    // The child keeps only the writing end. Its text is the one thing the parent sees, so errors
    // travel as text too, and a filter that could not be set leaves the listing out.
    close(fds[0]);
    std::string text;
    if (refused != 0) {
      sock_filter code[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 464, 0, 1),  // getxattrat
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(refused)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      sock_fprog prog = {static_cast<unsigned short>(std::size(code)), code};
      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
          prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        text = "no seccomp";
    }
    if (text.empty()) {
      std::vector<DirEntry> list;
      if (ListDirectoryAsItIs(dir, list) != FsError::None) text = "failed";
      // The listing comes in the platform's order; sorting lets the parent compare against one
      // fixed text.
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; });
      for (const auto& e : list) text += e.name + "=" + std::to_string(e.attributes) + "\n";
    }
    ssize_t w = write(fds[1], text.data(), text.size());
    _exit(w == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent has to close its own writing end, or the read below would never see the end of the
  // pipe and would wait for ever.
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waited for only after the pipe has been read dry: a child with more text than the pipe holds
  // would otherwise block in write while the parent blocks here.
  waitpid(pid, &status, 0);
  return out;
}

TEST_F(AttributeTest, ScanListingAddsStoredBitsWithOrWithoutGetxattrat) {
  auto set = [](const std::string& p, const std::string& v) {
    ASSERT_EQ(setxattr(p.c_str(), "user.DOSATTRIB", v.data(), v.size(), 0), 0) << p;
  };
  Put(P("plain"), "");
  Put(P("hidden"), "");
  set(P("hidden"), "0x2");
  Put(P("long"), "");
  set(P("long"), std::string("0x22\0", 5) + std::string(400, '\x01'));  // past the first buffer
  ASSERT_EQ(mkdir(P("sysdir").c_str(), 0755), 0);
  set(P("sysdir"), "0x16");
  ASSERT_EQ(symlink("hidden", P("to_hidden").c_str()), 0);  // the link's own: none
  // The probe from SetUp would add a line of its own to the listing.
  ASSERT_EQ(unlink(P("probe").c_str()), 0);
  // The numbers are decimal: 0x22 is 34, and sysdir is 0x16, which is 22. The text has to be the
  // same whether getxattrat works or is refused, so any other way of reading the bits must give
  // equal results.
  const std::string want = "hidden=2\nlong=34\nplain=0\nsysdir=22\nto_hidden=0\n";
  for (int refused : {0, ENOSYS, EPERM}) {
    SCOPED_TRACE(refused);
    std::string got = ScanAttributesWithout(dir_, refused);
    if (got == "no seccomp") GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(got, want);
  }
  // The file manager's listing does not ask.
  std::vector<DirEntry> list;
  ASSERT_EQ(ListDirectory(dir_, list), FsError::None);
  // The files do have stored bits, so zero here means they were not read. None of these names
  // starts with a dot, which would set kHidden by itself.
  for (const auto& e : list) EXPECT_EQ(e.attributes & (kHidden | kSystem | kArchive), 0u) << e.name;
}

TEST_F(AttributeTest, ScanListerSharingTheWorkListsAsOneThreadDoes) {
  // Around and well past the size from which the helpers take part, in one
  // lister, so later directories reuse the helpers of earlier ones.
  ScanLister lister;
  for (int round = 0; round < 2; ++round) {
    for (int count : {7, 8, 9, 300}) {
      SCOPED_TRACE(std::to_string(count) + " entries, round " + std::to_string(round));
      const std::string dir = P("d" + std::to_string(round) + "_" + std::to_string(count));
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
      int hidden = 0;
      // Mixes the kinds by remainder: e3 and e10 are folders, e5 links to e0, e16 links nowhere
      // and the others are files of i bytes. Every fifth entry that is not a link is stored as
      // hidden. With 7 entries that leaves just e0, as e5 is a link.
      for (int i = 0; i < count; ++i) {
        const std::string p = dir + "/e" + std::to_string(i);
        if (i % 7 == 3) {
          ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
        } else if (i % 11 == 5) {
          ASSERT_EQ(symlink(i % 2 ? "e0" : "nowhere", p.c_str()), 0);
          continue;  // a link is listed as itself: e0's bits are not its own
        } else {
          Put(p, std::string(static_cast<size_t>(i), 'x'));
        }
        if (i % 5 == 0) {
          ASSERT_EQ(setxattr(p.c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
          ++hidden;
        }
      }
      // In the second round a file goes between reading the names and
      // looking at each; the listing after it agrees.
      if (round == 1) g_vanish_after_reading = dir + "/e4";
      std::vector<DirEntry> one, shared;
      ScanOutcome r = lister.List(ScanDir{0, 0, "", dir}, shared);
      ASSERT_EQ(r.error, FsError::None);
      ASSERT_TRUE(r.opened);
      // Proves that the removal happened inside List, in the gap between reading the names and
      // looking at them, and not in the comparison listing that follows.
      ASSERT_TRUE(g_vanish_after_reading.empty());
      ASSERT_EQ(ListDirectoryAsItIs(dir, one), FsError::None);
      // In round 1 one entry has vanished, so 300 made gives 299 listed; the lost file is left out
      // without an error.
      ASSERT_EQ(shared.size(), static_cast<size_t>(count - round));
      ASSERT_EQ(one.size(), shared.size());
      int hidden_seen = 0;
      for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(one[i].name);
        EXPECT_EQ(shared[i].name, one[i].name);  // the platform's order
        EXPECT_EQ(shared[i].attributes, one[i].attributes);
        EXPECT_EQ(shared[i].size, one[i].size);
        EXPECT_EQ(shared[i].mtime, one[i].mtime);
        if (shared[i].attributes & kHidden) ++hidden_seen;
      }
      EXPECT_EQ(hidden_seen, hidden);
    }
  }
  std::vector<DirEntry> list = {DirEntry{}};
  // A missing folder is told apart from one that broke off while being read by opened, which is
  // false here, and the old entry in the list must be gone.
  ScanOutcome missing = lister.List(ScanDir{0, 0, "", P("missing")}, list);
  EXPECT_EQ(missing.error, FsError::FileNotFound);
  EXPECT_FALSE(missing.opened);
  EXPECT_TRUE(list.empty());
}

// The scan's lister lists entries as they are: links never followed, a
// FIFO or socket never opened (opening a FIFO would block the walk).
TEST_F(FsTest, ScanListerSeesEntriesAsTheyAre) {
  Put(P("f"), "abc");
  ASSERT_EQ(symlink("f", P("l").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", P("d").c_str()), 0);
  ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub", P("ld").c_str()), 0);
  ASSERT_EQ(symlink(".", P("self").c_str()), 0);
  ASSERT_EQ(mkfifo(P("p").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", P("s").c_str());
  // bind is what creates the socket's entry in the folder.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Want {
    std::uint64_t size;
    bool link, dir;
  };
  // A link's size is the length of its text: 1 for "f" and ".", 7 for "nowhere", 3 for "sub". A
  // link to a folder is marked as a link and not as a directory, which keeps a walk from circling
  // through self.
  const std::map<std::string, Want> want = {
      {"f", {3, false, false}},  {"l", {1, true, false}},    {"d", {7, true, false}},  {"sub", {0, false, true}},
      {"ld", {3, true, false}},  {"self", {1, true, false}}, {"p", {0, false, false}}, {"s", {0, false, false}},
  };
  ScanLister lister;
  std::vector<DirEntry> got;
  ScanOutcome r = lister.List(ScanDir{0, 0, "", dir_}, got);
  close(sock);
  ASSERT_EQ(r.error, FsError::None);
  struct stat st;
  ASSERT_EQ(stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(r.device, static_cast<std::uint64_t>(st.st_dev));
  ASSERT_EQ(got.size(), want.size());
  for (const DirEntry& e : got) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(want.count(e.name));
    const Want& w = want.at(e.name);
    EXPECT_EQ(e.size, w.size);
    EXPECT_EQ(e.link, w.link);
    EXPECT_EQ((e.attributes & kDirectory) != 0, w.dir);
    EXPECT_EQ(e.device, static_cast<std::uint64_t>(st.st_dev));
  }
  // The file manager's listing follows the same links.
  std::vector<DirEntry> followed;
  ASSERT_EQ(ListDirectory(dir_, followed), FsError::None);
  // Seen through the links, ld becomes a directory and l has the 3 bytes of f, against a size of 1
  // in the scan.
  for (const DirEntry& e : followed) {
    if (e.name == "ld") {
      EXPECT_TRUE(e.attributes & kDirectory);
    }
    if (e.name == "l") {
      EXPECT_EQ(e.size, 3u);
    }
  }
}

// Folders are opened from their parents, so a walk goes deeper than any
// path the kernel takes whole; a listing cut short is an error of a folder
// that was opened.
TEST_F(FsTest, ScanListerOpensEachFolderFromItsParent) {
  const std::string name(20, 'n');
  constexpr int kDepth = 300;  // 300 x 21 bytes: past PATH_MAX
  ASSERT_TRUE(vu::testing::MakeDeepTree(dir_, name, kDepth, "deep.txt"));

  ScanLister lister;
  std::vector<DirEntry> out;
  std::string path = dir_;
  // Step 0 is dir_ itself, opened by path with no name. From then on folder n is named relative to
  // number n - 1, so the steps must go downward in order with one lister. Folders 0 to 299 hold
  // just the next one; folder 300 holds deep.txt.
  for (int n = 0; n <= kDepth; ++n) {
    SCOPED_TRACE(n);
    ScanOutcome r = lister.List(ScanDir{n, n - 1, n == 0 ? "" : name, path}, out);
    ASSERT_EQ(r.error, FsError::None);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, n == kDepth ? "deep.txt" : name);
    // The path goes on growing beyond what the kernel takes, about 6300 bytes at the bottom, so a
    // lister that opened folders by it would fail before the end.
    path += "/" + name;
  }
  EXPECT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));

  EXPECT_TRUE(vu::testing::RemoveDeepTree(dir_, name, kDepth, "deep.txt"));

  ASSERT_EQ(mkdir(P("cut").c_str(), 0755), 0);
  for (const char* n : {"a", "b", "c"}) Put(P("cut") + "/" + n, "");
  g_fail_reading = P("cut");
  // One name is given before EIO. The list must come back empty and not with that single name,
  // which a caller could take for the whole folder.
  g_names_before_failure = 1;
  ScanOutcome cut = lister.List(ScanDir{0, 0, "", P("cut")}, out);
  EXPECT_TRUE(cut.opened);
  EXPECT_EQ(cut.error, FsError::NotReady);  // EIO
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vu::fs
