// The registration checks and DiskScan over fixture trees: the records it
// writes, compared byte for byte with records built from the layout tables,
// and every way a walk can end without finishing.
#include "catalog/disk_scan.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_check.h"
#include "catalog/wide_disk.h"
#include "catalog/journal.h"
#include "catalog/store_ops.h"
#include "platform/drives/drives.h"
#include "platform/settings/settings_store.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/platform/deep_tree.h"
#include "tests/platform/temp_settings.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;

// This is 03:00 UTC, so the calendar date is 12 May from three hours behind UTC eastward, and the
// expected text 97/05/12 does not hinge on the zone of the machine.
constexpr std::int64_t k970512 = 863406000;  // 1997-05-12 12:00 JST

// Creates the parent folders, fills the file with `size` bytes and then sets a fixed time, so that
// a record's size and date can be written out in advance. The stream is a temporary and is closed
// at the end of its statement. A flush after utimensat would put the current time back.
void MakeFile(const sfs::path& p, std::size_t size) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  struct timespec times[2] = {{k970512, 0}, {k970512, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// The names of a directory in the order the platform lists them.
std::vector<std::string> Listed(const sfs::path& dir) {
  // Directory order is up to the file system, and records follow the listing order. Tests with
  // several entries therefore build their expected bytes from this same listing, and sorting it
  // would break them.
  std::vector<fs::DirEntry> entries;
  fs::ListDirectory(dir.string(), entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// Gives a test its own catalog directory and its own folder to act as the disk, side by side under
// one temporary directory. Scan runs a walk to its end, and the tests then compare the files under
// data_ with bytes they build themselves.
class DiskScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = tmp_.path() / "data";
    disk_ = tmp_.path() / "disk";
    sfs::create_directories(data_);
    sfs::create_directories(disk_);
    // An index of zero bytes is the state before registration. Tests can then compare the whole
    // index with a single entry, and a failed walk must leave it empty again.
    WriteBytes(data_ / "filebase.dat", "");
    // The member starts with an empty path because the data directory is not known until this
    // point.
    store_ = CatalogStore(data_.string());
  }

  // Creates the folder as registration does and runs the walk to its end.
  std::unique_ptr<DiskScan> Scan(const std::string& name, DiskScan::Lister lister = {},
                                 std::optional<std::pair<std::uint64_t, std::uint64_t>> space =
                                     std::pair<std::uint64_t, std::uint64_t>{1457664, 1000000}) {
    // The name must be free before the walk starts. The check is an EXPECT because a fatal
    // assertion cannot be used in a function that returns a value.
    EXPECT_EQ(CheckDiskFolderFree(store_, name), FolderResult::Free);
    // The last argument replaces the measuring of the drive with a fixed pair, total bytes first
    // and free bytes second. An empty optional means that the drive cannot be measured.
    auto scan = std::make_unique<DiskScan>(store_, DiskScan::Params{name, "FD", "a:", disk_.string()},
                                           std::move(lister), [space] { return space; });
    // The date goes into the index entry, so it is fixed to keep the expected bytes the same from
    // day to day.
    scan->set_today("2024/01/02");
    scan->Start();
    int steps = 0;
    while (scan->Step()) ++steps;
    // Ties the number of steps to the directory limit: with a limit of 2,000 a walk may take at
    // most 6,000 steps that ask for another.
    EXPECT_LE(steps, 3 * kMaxScanDirs);
    return scan;
  }

  std::string Index() const { return ReadBytes(data_ / "filebase.dat"); }

  // Nothing of a walk that did not finish remains.
  // No disk folder, no temporary folder, no journal: the data directory
  // holds what it held before the walk.
  void ExpectNothingLeft(const std::string& name) {
    EXPECT_FALSE(sfs::exists(data_ / name));
    EXPECT_EQ(Index(), "");
    // The lock file may stay behind, since it is no part of the catalog's contents. Any other name
    // here, whether a folder or a journal, fails the test.
    for (const auto& e : sfs::directory_iterator(data_)) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "filebase.dat" || n == "catalog;lock") << n;
    }
  }

  // Declared first, so it is destroyed last, after the store and the settings that are used
  // together with its paths.
  TempDir tmp_;
  sfs::path data_, disk_;
  CatalogStore store_{""};
  // Stays empty except in the test that defines a drive, which fills it before writing a setting.
  std::optional<vu::testing::TempSettings> settings_;
};

using ScanRecords = DiskScanTest;

TEST_F(ScanRecords, FilesOnlyInTheRoot) {
  MakeFile(disk_ / "ONE.TXT", 10);
  MakeFile(disk_ / "表示.LZH", 300);
  MakeFile(disk_ / ".hidden", 5);  // not catalogued
  auto scan = Scan("ROOT");
  ASSERT_EQ(scan->state(), DiskScan::State::Done) << scan->error();

  // The second argument of FileRecordBytes is the name's length in characters, not bytes: 表示.LZH
  // takes eight bytes in code page 932 but counts as 6. The second byte of 表 is 0x5C, the code of
  // a backslash, so the name also shows that it is not taken for a path separator.
  std::string files;
  for (const auto& n : Listed(disk_)) {
    if (n == "ONE.TXT") files += FileRecordBytes("ONE.TXT", 7, "", 0, "97/05/12", 0, 10);
    if (n == "表示.LZH") files += FileRecordBytes("\x95\x5c\x8e\xa6.LZH", 6, "", 0, "97/05/12", 0, 300);
  }
  EXPECT_EQ(ReadBytes(data_ / "ROOT" / "file.dat"), files);
  // The arguments are the name, its length, the running count of files up to and including this
  // folder, and the parent's number. The root has the drive's name, number 0 and parent 0.
  EXPECT_EQ(ReadBytes(data_ / "ROOT" / "dir.dat"), DirRecordBytes("a:", 2, 2, 0));
  // The root has a record in dir.dat but is not counted in the index: this disk has 0 directories
  // and 2 files.
  EXPECT_EQ(Index(), IndexEntryBytes("ROOT", 0, 2, 1457664, 1000000, "FD", "2024/01/02"));
}

TEST_F(ScanRecords, AnEmptyDisk) {
  auto scan = Scan("EMPTY");
  ASSERT_EQ(scan->state(), DiskScan::State::Done);
  // A disk without files still gets a file.dat of zero bytes, and its dir.dat still holds the
  // root's record.
  EXPECT_EQ(ReadBytes(data_ / "EMPTY" / "file.dat"), "");
  EXPECT_EQ(ReadBytes(data_ / "EMPTY" / "dir.dat"), DirRecordBytes("a:", 2, 0, 0));
  EXPECT_EQ(Index(), IndexEntryBytes("EMPTY", 0, 0, 1457664, 1000000, "FD", "2024/01/02"));
}

// A is number 1 with parent 0, and B is number 2 with parent 1. The running file counts are 0, 0
// and 1, because f lies in B, and the record of f names folder 2.
TEST_F(ScanRecords, ANestedDirectoryGetsTheNextNumberAndItsParent) {
  // a:\A\B\f
  MakeFile(disk_ / "A" / "B" / "f", 4);
  auto scan = Scan("AB");
  ASSERT_EQ(scan->state(), DiskScan::State::Done);
  EXPECT_EQ(ReadBytes(data_ / "AB" / "file.dat"), FileRecordBytes("f", 1, "", 0, "97/05/12", 2, 4));
  EXPECT_EQ(ReadBytes(data_ / "AB" / "dir.dat"),
            DirRecordBytes("a:", 2, 0, 0) + DirRecordBytes("A", 1, 0, 0) + DirRecordBytes("B", 1, 1, 1));
  EXPECT_EQ(Index(), IndexEntryBytes("AB", 2, 1, 1457664, 1000000, "FD", "2024/01/02"));
}

// Pins the breadth-first order: all folders of one level are numbered before any folder of the
// next, and files are written in the order of their folders' numbers.
TEST_F(ScanRecords, ADirectoryOfTheSecondLevelComesAfterTheWholeFirstLevel) {
  // X\x.txt, Y\Z\z.txt, and root.txt: Z is 3 whatever order X and Y come in.
  MakeFile(disk_ / "X" / "x.txt", 1);
  MakeFile(disk_ / "Y" / "Z" / "z.txt", 2);
  MakeFile(disk_ / "root.txt", 3);
  auto scan = Scan("XYZ");
  ASSERT_EQ(scan->state(), DiskScan::State::Done);

  std::vector<std::string> first;  // X and Y in listing order
  for (const auto& n : Listed(disk_)) {
    if (n != "root.txt") first.push_back(n);
  }
  ASSERT_EQ(first.size(), 2u);
  // Y's number is its place among the root's folders, counted from 1. Z must name it as its
  // parent.
  const int y = first[0] == "Y" ? 1 : 2;
  std::string dirs = DirRecordBytes("a:", 2, 1, 0);
  std::string files = FileRecordBytes("root.txt", 8, "", 0, "97/05/12", 0, 3);
  // The running file count starts at 1 for root.txt. If X is listed first, the records of X and Y
  // both hold 2. If Y is first, Y holds 1 and X holds 2. Z ends at 3 either way.
  int last = 1;
  for (int d = 1; d <= 2; ++d) {
    if (first[d - 1] == "X") {
      files += FileRecordBytes("x.txt", 5, "", 0, "97/05/12", d, 1);
      ++last;
    }
    dirs += DirRecordBytes(first[d - 1], 1, last, 0);
  }
  dirs += DirRecordBytes("Z", 1, last + 1, y);
  files += FileRecordBytes("z.txt", 5, "", 0, "97/05/12", 3, 2);
  EXPECT_EQ(ReadBytes(data_ / "XYZ" / "dir.dat"), dirs);
  EXPECT_EQ(ReadBytes(data_ / "XYZ" / "file.dat"), files);
  EXPECT_EQ(scan->entry().DirCount, 3);
  EXPECT_EQ(scan->entry().FileCount, 3);
}

// The hidden folder gets no record and no number, and its file is not counted, so the root's
// running count is 1 for the file a alone.
TEST_F(ScanRecords, HiddenDirectoriesAreLeftOutWithTheirFiles) {
  MakeFile(disk_ / ".git" / "config", 1);
  MakeFile(disk_ / "a", 1);
  auto scan = Scan("HID");
  ASSERT_EQ(scan->state(), DiskScan::State::Done);
  EXPECT_EQ(scan->entry().DirCount, 0);
  EXPECT_EQ(ReadBytes(data_ / "HID" / "dir.dat"), DirRecordBytes("a:", 2, 1, 0));
}

// The attribute text is a hexadecimal bit mask in which 0x2 is hidden, 0x4 is system and 0x20 is
// archive. 0x22 is therefore hidden plus archive and is left out, while 0x20 alone keeps its file.
// The folder's 0x16 includes both hidden and system, so the folder goes together with its
// contents.
TEST_F(ScanRecords, StoredHiddenAndSystemAttributesLeaveEntriesOut) {
  MakeFile(disk_ / "HIDDEN.SYS", 1);
  MakeFile(disk_ / "SYSTEM.DAT", 1);
  MakeFile(disk_ / "ARCHIVE.TXT", 1);
  MakeFile(disk_ / "System Volume Information" / "x", 1);
  auto set = [](const sfs::path& p, const char* v) {
    return setxattr(p.c_str(), "user.DOSATTRIB", v, std::strlen(v), 0) == 0;
  };
  // The first attribute written shows whether the file system supports them. Once it has
  // succeeded, a failure of the later ones is an error and no reason to skip.
  if (!set(disk_ / "HIDDEN.SYS", "0x22")) GTEST_SKIP() << "no user extended attributes here";
  ASSERT_TRUE(set(disk_ / "SYSTEM.DAT", "0x4"));
  ASSERT_TRUE(set(disk_ / "ARCHIVE.TXT", "0x20"));
  ASSERT_TRUE(set(disk_ / "System Volume Information", "0x16"));
  auto scan = Scan("ATTR");
  ASSERT_EQ(scan->state(), DiskScan::State::Done) << scan->error();
  EXPECT_EQ(scan->entry().DirCount, 0);
  EXPECT_EQ(ReadBytes(data_ / "ATTR" / "file.dat"), FileRecordBytes("ARCHIVE.TXT", 11, "", 0, "97/05/12", 0, 1));
}

// The two UTF-8 bytes of é are one character and become one question mark, so the recorded length
// is 8 and not 9.
TEST_F(ScanRecords, NamesTheCodePageCannotHoldAreRecordedWithQuestionMarks) {
  MakeFile(disk_ / "caf\xc3\xa9.txt", 1);  // é is not in code page 932
  auto scan = Scan("Q");
  ASSERT_EQ(scan->state(), DiskScan::State::Done);
  EXPECT_EQ(ReadBytes(data_ / "Q" / "file.dat"), FileRecordBytes("caf?.txt", 8, "", 0, "97/05/12", 0, 1));
}

// Beyond the record files' limits the disk is registered whole: file.dat
// and dir.dat keep what they can, wide.dat the rest, and every reader and
// the check see the whole disk.
TEST_F(ScanRecords, SizesAndSpaceAbove31BitsGoToTheWideFile) {
  // The listing is made up, so a file of 5,000,000,000 bytes needs no room on the test machine.
  std::vector<fs::DirEntry> root = {{"BIG.ISO", 0, 5'000'000'000ull, k970512}};
  auto lister = [&](const fs::ScanDir&, std::vector<fs::DirEntry>& out) {
    out = root;
    return fs::ScanOutcome{fs::FsError::None, /*opened=*/true, /*device=*/0};
  };
  auto scan = Scan("BIG", lister, std::pair<std::uint64_t, std::uint64_t>{8'000'000'000ull, 3'000'000'000ull});
  ASSERT_EQ(scan->state(), DiskScan::State::Done);
  EXPECT_TRUE(scan->wide());
  // A size above 2,147,483,647 is stored as exactly that number in file.dat. The total and free
  // space in the index entry are capped in the same way.
  EXPECT_EQ(ReadBytes(data_ / "BIG" / "file.dat"),
            FileRecordBytes("BIG.ISO", 7, "", 0, "97/05/12", 0, 2147483647));
  std::string root_record = DirRecordBytes("a:", 2, 1, 0);
  // The root's record carries a marker text at offset 134 that names the wide file. Apart from
  // those bytes the record is the same as for a narrow disk.
  Put(root_record, 134, "+VuWide wide.dat");
  EXPECT_EQ(ReadBytes(data_ / "BIG" / "dir.dat"), root_record);
  EXPECT_EQ(Index(), IndexEntryBytes("BIG", 0, 1, 2147483647, 2147483647, "FD", "2024/01/02"));

  // From here the disk is read back through the store. Readers must return the true numbers from
  // the wide file, not the capped ones that the byte comparisons above have just confirmed.
  DiskEntry entry;
  ASSERT_TRUE(store_.FindDiskEntry("BIG", entry));
  DiskTotals totals;
  ASSERT_TRUE(ReadDiskTotals(store_, entry, totals));
  EXPECT_TRUE(totals.wide);
  EXPECT_EQ(totals.TotalBytes, 8'000'000'000LL);
  EXPECT_EQ(totals.FreeBytes, 3'000'000'000LL);
  FileRecord r;
  ASSERT_TRUE(store_.ReadFileRecord("BIG", 1, r));
  EXPECT_EQ(r.Size, 5'000'000'000LL);
  std::vector<std::string> findings;
  ASSERT_TRUE(CheckCatalog(store_, {}, findings));
  EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
}

TEST_F(ScanRecords, MoreFoldersAndFilesThanTheRecordFilesHold) {
  // 2,001 folders; 32,767 files in the first and one more in the second.
  for (int i = 0; i <= kMaxScanDirs; ++i) sfs::create_directory(disk_ / ("d" + std::to_string(10000 + i)));
  // These files fill the 32,767 places exactly, so the one file in d10001 is what passes the
  // limit, whichever of the two folders is listed first.
  for (int i = 0; i < kMaxScanFiles; ++i) std::ofstream(disk_ / "d10000" / std::to_string(i));
  MakeFile(disk_ / "d10001" / "one-more", 1);
  auto scan = Scan("MANY");
  ASSERT_EQ(scan->state(), DiskScan::State::Done) << scan->error();
  EXPECT_TRUE(scan->wide());
  DiskEntry entry;
  ASSERT_TRUE(store_.FindDiskEntry("MANY", entry));
  // The legacy view ends before the folder whose files pass 32,767.
  const std::vector<std::string> order = Listed(disk_);
  // Every entry of the root is a folder here, so its place in the listing plus 1 is its record
  // number.
  const int first = static_cast<int>(std::find(order.begin(), order.end(), "d10000") - order.begin()) + 1;
  const int second = static_cast<int>(std::find(order.begin(), order.end(), "d10001") - order.begin()) + 1;
  // If d10000 comes first, its 32,767 files fit and d10001 is cut off. If d10001 comes first, its
  // single file is kept and d10000 would bring the sum to 32,768. With the two at 10 and 25, the
  // legacy view ends after folder 24.
  EXPECT_EQ(entry.FileCount, first < second ? kMaxScanFiles : 1);
  EXPECT_EQ(entry.DirCount, std::max(first, second) - 1);
  DiskTotals totals;
  ASSERT_TRUE(ReadDiskTotals(store_, entry, totals));
  EXPECT_EQ(totals.DirCount, kMaxScanDirs + 1);
  EXPECT_EQ(totals.FileCount, kMaxScanFiles + 1);
  DirRecordReader dirs;
  ASSERT_TRUE(dirs.Open(store_, "MANY"));
  // The reader counts the root's record too, which makes 2,002 for 2,001 folders. The totals above
  // leave the root out.
  EXPECT_EQ(dirs.count(), kMaxScanDirs + 2);
  std::vector<std::string> findings;
  ASSERT_TRUE(CheckCatalog(store_, {}, findings));
  EXPECT_TRUE(findings.empty()) << ::testing::PrintToString(findings);
}

// Links, FIFOs and sockets are files of their own: a link keeps its own size
// (the length of what it names) and time and is never followed, so a loop,
// a link out of the tree and a link to a folder inside it add nothing else.
TEST_F(ScanRecords, LinksFifosAndSocketsAreRecordedAsTheyAre) {
  MakeFile(disk_ / "f.txt", 10);
  MakeFile(disk_ / "D" / "d.txt", 2);
  MakeFile(tmp_.path() / "outside" / "secret.txt", 3);
  const std::string out_target = (tmp_.path() / "outside").string();
  // The link's own size is the length of its target text: 5 for f.txt, 1 for the dot and 7 for
  // nowhere. The dangling link must be recorded like the others although its target does not
  // exist.
  const std::map<std::string, std::string> links = {
      {"lnk", "f.txt"}, {"loop", "."}, {"out", out_target}, {"dangling", "nowhere"}, {"toD", "D"}};
  for (const auto& [name, target] : links) ASSERT_EQ(::symlink(target.c_str(), (disk_ / name).c_str()), 0);
  ASSERT_EQ(::mkfifo((disk_ / "fifo").c_str(), 0644), 0);
  // Binding the socket to a path is what creates its entry in the folder.
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (disk_ / "sock").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct timespec times[2] = {{k970512, 0}, {k970512, 0}};
  // AT_SYMLINK_NOFOLLOW sets the time of the link itself. Without it the call would change the
  // target, and it would fail for the dangling link.
  for (const char* n : {"lnk", "loop", "out", "dangling", "toD", "fifo", "sock"})
    ASSERT_EQ(::utimensat(AT_FDCWD, (disk_ / n).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << n;

  auto scan = Scan("ASIS");
  ::close(sock);
  ASSERT_EQ(scan->state(), DiskScan::State::Done) << scan->error();
  std::string files;
  int root_files = 0;
  for (const auto& n : Listed(disk_)) {
    // The size stays 0 for the FIFO and the socket. The names are all ASCII, so their byte length
    // can serve as the character count.
    std::int64_t size = 0;
    if (n == "D") continue;
    if (n == "f.txt") size = 10;
    if (links.count(n)) size = static_cast<std::int64_t>(links.at(n).size());
    files += FileRecordBytes(n, static_cast<int>(n.size()), "", 0, "97/05/12", 0, size);
    ++root_files;
  }
  files += FileRecordBytes("d.txt", 5, "", 0, "97/05/12", 1, 2);
  EXPECT_EQ(ReadBytes(data_ / "ASIS" / "file.dat"), files);
  // The root holds 8 files: f.txt, five links, the FIFO and the socket. D brings the running count
  // to 9. The link toD adds no folder record.
  EXPECT_EQ(ReadBytes(data_ / "ASIS" / "dir.dat"),
            DirRecordBytes("a:", 2, root_files, 0) + DirRecordBytes("D", 1, root_files + 1, 0));
  EXPECT_EQ(scan->LinksRecorded(), 5);
  EXPECT_EQ(scan->ReportLines(),
            std::vector<std::string>{"シンボリックリンク 5 個はたどらずに、リンクそのものをファイルとして登録しました"});
}

// Runs the scan `name` of `disk` in a child with a mount namespace of its
// own in which a tmpfs is mounted on `mount_on`. What it reports, a line
// each, or "" when the namespace or the mount cannot be made here.
std::string ScanWithTmpfsMounted(const CatalogStore& store, const sfs::path& disk, const sfs::path& mount_on,
                                 const std::string& name) {
  // The mount is made in a forked child so that the test process keeps its own view of the file
  // system. The child writes the catalog into the shared data directory, where the parent can read
  // it, and sends its report through the pipe.
  int fds[2];
  if (::pipe(fds) != 0) return "";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    // The order matters. The child first gets its own mount namespace, then all mounts in it are
    // made private, and then the tmpfs is mounted. Without the middle step the mount could spread
    // to the parent's namespace. If one call fails the text stays empty, which tells the caller to
    // use its other way.
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", mount_on.c_str(), "tmpfs", 0, "size=64k") == 0) {
      std::ofstream(mount_on / "inside.txt") << "x";
      DiskScan scan(store, {name, "FD", "a:", disk.string()}, {}, [] {
        return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1457664, 1000000});
      });
      scan.set_today("2024/01/02");
      // Start is not called here. The first Step begins the walk by itself.
      while (scan.Step()) {
      }
      text = scan.state() == DiskScan::State::Done ? "done\n" : "failed " + scan.error() + "\n";
      for (const auto& line : scan.ReportLines()) text += line + "\n";
    }
    // The child leaves through _exit, so it does not run the exit handlers or flush the buffers it
    // inherited from the test process.
    ssize_t w = ::write(fds[1], text.data(), text.size());
    ::_exit(w == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  // The loop ends when the child's end of the pipe is closed, which is why the parent closed its
  // own write end first. Reading comes before waitpid, because a child blocked on a full pipe
  // would never exit.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// A folder on another file system than the root is recorded and not
// entered: a tmpfs of a private mount namespace where one can be made (the
// superuser), else the lister reporting another device for it.
TEST_F(ScanRecords, AFolderOfAnotherFileSystemIsRecordedNotEntered) {
  MakeFile(disk_ / "top.txt", 1);
  MakeFile(disk_ / "mnt" / "under.txt", 1);  // what the mount covers, or what the seam hides
  const std::string mnt = (disk_ / "mnt").string();
  std::string report = ScanWithTmpfsMounted(store_, disk_, disk_ / "mnt", "XDEV");
  if (report.empty()) {
    // The lister is held by a shared pointer, so copies of this function go on using the same
    // ScanLister and whatever state it keeps between calls.
    auto lister = [l = std::make_shared<fs::ScanLister>()](const fs::ScanDir& d, std::vector<fs::DirEntry>& out) {
      fs::ScanOutcome r = l->List(d, out);
      for (auto& e : out)
        if (e.name == "mnt") e.device = r.device + 1;
      return r;
    };
    auto scan = Scan("XDEV", lister);
    report = scan->state() == DiskScan::State::Done ? "done\n" : "failed " + scan->error() + "\n";
    for (const auto& line : scan->ReportLines()) report += line + "\n";
  }
  // Both ways must give the same report and the same records, so the checks do not ask which one
  // was taken.
  EXPECT_EQ(report, "done\n別のファイルシステムなので中は登録していません: " + mnt + "\n");
  // The record of mnt has the running count 1, which is the root's top.txt, so the folder itself
  // adds nothing. Neither under.txt nor inside.txt may appear in file.dat.
  EXPECT_EQ(ReadBytes(data_ / "XDEV" / "dir.dat"), DirRecordBytes("a:", 2, 1, 0) + DirRecordBytes("mnt", 3, 1, 0));
  EXPECT_EQ(ReadBytes(data_ / "XDEV" / "file.dat"), FileRecordBytes("top.txt", 7, "", 0, "97/05/12", 0, 1));
}

// 300 nested folders of 20-character names: deeper than any whole path.
TEST_F(ScanRecords, ADeepTreeIsWalkedWhole) {
  // Each level adds 21 characters with its separator, so 300 levels make about 6,300, more than
  // the 4,096 that Linux accepts in one path. The tree is therefore made and removed by helpers
  // rather than by whole paths.
  const std::string name(20, 'n');
  constexpr int kDepth = 300;
  ASSERT_TRUE(vu::testing::MakeDeepTree(disk_.string(), name, kDepth, "deep.txt"));
  auto scan = Scan("DEEP");
  // The tree is removed before the assertion that can end the test, so a failed scan does not
  // leave it behind.
  EXPECT_TRUE(vu::testing::RemoveDeepTree(disk_.string(), name, kDepth, "deep.txt"));
  ASSERT_EQ(scan->state(), DiskScan::State::Done) << scan->error();
  EXPECT_EQ(scan->entry().DirCount, kDepth);
  // The helper does not set the fixed time, so the expected date is today's. There is one folder
  // on each level, so the deepest has the number 300.
  EXPECT_EQ(ReadBytes(data_ / "DEEP" / "file.dat"), FileRecordBytes("deep.txt", 8, "", 0, ShortDate(std::time(nullptr)), kDepth, 0));
}

TEST_F(ScanRecords, ProgressCountsTheDirectoriesFound) {
  sfs::create_directories(disk_ / "A");
  sfs::create_directories(disk_ / "B");
  DiskScan scan(store_, {"P", "FD", "a:", disk_.string()}, {}, [] {
    return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1, 1});
  });
  EXPECT_EQ(scan.ProgressText(), "読み込み中です (0)");
  // The first step lists the root and finds A and B, so the count is 2 before either has been
  // entered.
  scan.Step();
  EXPECT_EQ(scan.ProgressText(), "読み込み中です (2)");
  EXPECT_EQ(Index(), "");  // the index changes only at the end
  while (scan.Step()) {
  }
  EXPECT_EQ(scan.state(), DiskScan::State::Done);
}

// Every way out of a walk that does not finish.
using ScanFailures = DiskScanTest;

TEST_F(ScanFailures, CancelAfterSomeSteps) {
  MakeFile(disk_ / "A" / "a", 1);
  MakeFile(disk_ / "B" / "b", 1);
  DiskScan scan(store_, {"C", "FD", "a:", disk_.string()});
  // Both steps must report that work remains, so the cancel falls in the middle of the walk: the
  // root and one of the two folders are done.
  ASSERT_TRUE(scan.Step());
  ASSERT_TRUE(scan.Step());
  scan.Cancel();
  EXPECT_EQ(scan.state(), DiskScan::State::Cancelled);
  // A cancelled scan stays cancelled, and a further Step does no work.
  EXPECT_FALSE(scan.Step());
  ExpectNothingLeft("C");
}

// The destructor has to take back what the walk has written, because the caller drops the scan
// without calling Cancel.
TEST_F(ScanFailures, AWalkLeftUnfinishedIsCancelledWhenDestroyed) {
  MakeFile(disk_ / "A" / "a", 1);
  {
    DiskScan scan(store_, {"D", "FD", "a:", disk_.string()});
    scan.Step();
  }
  ExpectNothingLeft("D");
}

TEST_F(ScanFailures, TheDriveRemovedDuringTheWalk) {
  // Drive E: is a folder that disappears after the first directory.
  settings_.emplace();
  WriteSetting("Drives", "E", disk_.string());
  drives::DriveTable::Reload();
  MakeFile(disk_ / "A" / "a", 1);
  MakeFile(disk_ / "B" / "b", 1);
  auto e = drives::DriveTable::Instance().Find('E');
  ASSERT_TRUE(e);
  DiskScan scan(store_, {"GONE", "FD", "e:", e->root});
  ASSERT_TRUE(scan.Step());
  // Removes the root itself with its folders. That makes the failure NotReady, the message about a
  // missing disk, and not Unreadable, which is for a folder that could not be read to its end.
  sfs::remove_all(disk_);
  EXPECT_FALSE(scan.Step());
  EXPECT_EQ(scan.failure(), ScanFailure::NotReady);
  auto notice = ScanFailureNotice(scan.failure());
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, "ディスクがセットされてません");
  EXPECT_EQ(notice->title, "エラー");
  EXPECT_EQ(notice->icon, ui::MsgIcon::Exclamation);
  ExpectNothingLeft("GONE");
}

// The walk itself succeeds here. The missing space figures stop the registration at its end, and
// the records written by then must be taken back.
TEST_F(ScanFailures, TheDriveCannotBeMeasuredAtTheEnd) {
  MakeFile(disk_ / "a", 1);
  auto scan = Scan("NOSPACE", {}, std::nullopt);
  EXPECT_EQ(scan->failure(), ScanFailure::NotReady);
  ExpectNothingLeft("NOSPACE");
}

TEST_F(ScanRecords, AFolderThatCannotBeOpenedIsRecordedEmpty) {
  MakeFile(disk_ / "locked" / "b", 1);
  MakeFile(disk_ / "locked" / "inner" / "c", 1);
  DiskScan::Lister lister;
  // Taking all permissions away stops an ordinary user but not the superuser, so the second branch
  // returns the refusal from the lister.
  if (::geteuid() != 0) {
    ::chmod((disk_ / "locked").c_str(), 0);
  } else {
    // The superuser opens every folder: refuse this one as the platform would.
    lister = [l = std::make_shared<fs::ScanLister>()](const fs::ScanDir& d, std::vector<fs::DirEntry>& out) {
      // The false says that the folder was never opened. This is what separates a folder recorded
      // as empty from a listing that broke off, which fails the whole scan.
      if (d.name == "locked") return fs::ScanOutcome{fs::FsError::PermissionDenied, false, 0};
      return l->List(d, out);
    };
  }
  auto scan = Scan("LOCK", lister);
  ::chmod((disk_ / "locked").c_str(), 0755);
  ASSERT_EQ(scan->state(), DiskScan::State::Done) << scan->error();
  // The locked folder keeps its record with no files. The folder inner gets no record, since it
  // could not be seen.
  EXPECT_EQ(ReadBytes(data_ / "LOCK" / "dir.dat"), DirRecordBytes("a:", 2, 0, 0) + DirRecordBytes("locked", 6, 0, 0));
  EXPECT_EQ(ReadBytes(data_ / "LOCK" / "file.dat"), "");
  const std::string locked = (disk_ / "locked").string();
  EXPECT_EQ(scan->ReportLines(), std::vector<std::string>{"開けなかったので空のフォルダとして登録しました: " + locked});
}

TEST_F(ScanFailures, AListingCutShortRegistersNothingAndNamesTheFolder) {
  MakeFile(disk_ / "A" / "a", 1);
  MakeFile(disk_ / "B" / "b", 1);
  auto lister = [l = std::make_shared<fs::ScanLister>()](const fs::ScanDir& d, std::vector<fs::DirEntry>& out) {
    fs::ScanOutcome r = l->List(d, out);
    // The outcome still says that the folder was opened, and the error is added to it. Recording B
    // as empty would lose its files without a word, so the scan must fail instead.
    if (d.name == "B") {
      out.clear();
      r.error = fs::FsError::NotReady;  // the folder opened, its reading failed
    }
    return r;
  };
  auto scan = Scan("CUT", lister);
  EXPECT_EQ(scan->failure(), ScanFailure::Unreadable);
  auto notice = scan->FailureNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, "フォルダ「" + (disk_ / "B").string() + "」を読み終えられなかったので登録できません");
  EXPECT_EQ(notice->icon, ui::MsgIcon::Exclamation);
  ExpectNothingLeft("CUT");
}

// The same refusal that leaves a subfolder empty ends the scan when it concerns the root, since
// there would be nothing to register.
TEST_F(ScanFailures, ARootThatCannotBeOpenedRegistersNothing) {
  auto lister = [](const fs::ScanDir&, std::vector<fs::DirEntry>&) {
    return fs::ScanOutcome{fs::FsError::PermissionDenied, false, 0};
  };
  auto scan = Scan("ROOTLESS", lister);
  EXPECT_EQ(scan->failure(), ScanFailure::Unreadable);
  ASSERT_TRUE(scan->FailureNotice());
  ExpectNothingLeft("ROOTLESS");
}

// The limit does not count the root: 2,000 folders are allowed and dir.dat then holds 2,001
// records.
TEST_F(ScanFailures, ExactlyTheLimitOfDirectoriesIsFine) {
  for (int i = 0; i < kMaxScanDirs; ++i) sfs::create_directory(disk_ / std::to_string(i));
  auto scan = Scan("DIRS");
  ASSERT_EQ(scan->state(), DiskScan::State::Done);
  EXPECT_EQ(scan->entry().DirCount, kMaxScanDirs);
  EXPECT_EQ(sfs::file_size(data_ / "DIRS" / "dir.dat"), (kMaxScanDirs + 1) * kDirRecordSize);
}

// A narrow disk and a wide one (a name the record files cannot keep).
class ScanFaults : public DiskScanTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScanFaults, AFailedWriteAtAnyStepLeavesTheCatalogBeforeOrAfter) {
  MakeFile(disk_ / "A" / "a", 1);
  MakeFile(disk_ / GetParam(), 1);
  // Every attempt uses a new scan with the same name, date and space, so that two complete runs
  // leave identical bytes.
  auto run = [&] {
    DiskScan scan(store_, {"FULL", "FD", "a:", disk_.string()}, {}, [] {
      return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1, 1});
    });
    scan.set_today("2024/01/02");
    while (scan.Step()) {
    }
    return scan.state();
  };
  // The states before and after a complete run are the two permitted results. After every injected
  // failure the directory must equal one of them, at the latest once recovery has run.
  const auto before = Snapshot(data_);
  ASSERT_EQ(run(), DiskScan::State::Done);
  const auto after = Snapshot(data_);
  // Every operation of the registration in turn fails, as a full disk
  // would, and so does every one after it.
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    // Puts the catalog back to its starting state, since the attempt before may have left the disk
    // registered.
    sfs::remove_all(data_ / "FULL");
    WriteBytes(data_ / "filebase.dat", "");
    ASSERT_EQ(Snapshot(data_), before);
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Fail, ENOSPC});
    const DiskScan::State state = run();
    // The answer is read before the plan is cleared. The plan is cleared before recovery, which
    // has to work without injected failures.
    const bool fired = ops::FaultFired();
    ops::ClearFaultPlan();
    // A run in which no fault fired has fewer than n + 1 operations, so every step has been tried
    // and the loop ends without a fixed count.
    if (!fired) break;
    // What a failed step could not clean up is finished or taken back by
    // the next recovery, which then says so.
    auto now = Snapshot(data_);
    RecoveryReport report;
    // Recovery is needed only for a state in between. Where a failed scan could clean up by
    // itself, the report stays untouched.
    if (now != before && now != after) {
      ASSERT_TRUE(RecoverCatalog(store_, report));
      now = Snapshot(data_);
    }
    EXPECT_TRUE(now == before || now == after);
    if (state == DiskScan::State::Done) {
      EXPECT_TRUE(now == after);
    }
    // A scan that reported failure may still end up registered, but then recovery must say that it
    // finished the work. Otherwise the user would have been told of a failure that did not hold.
    if (state != DiskScan::State::Done && now == after) {
      EXPECT_EQ(report.kind, RecoveryReport::Kind::Finished);
    }
  }
  // The file b fits the record files, so no wide.dat may appear. The name with ß does not, so
  // there must be one, which proves that the second run went through the wide path.
  EXPECT_EQ(after.count("FULL/wide.dat"), std::string(GetParam()) == "b" ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(NarrowAndWide, ScanFaults, ::testing::Values("b", "ß.txt"));

TEST_F(ScanFailures, AJournalThatCannotBeUsedStopsTheScanBeforeItBegins) {
  MakeFile(disk_ / "a", 1);
  WriteBytes(data_ / kJournalFile, "not a journal");
  DiskScan scan(store_, {"LATER", "FD", "a:", disk_.string()});
  // The first step already refuses, and the zero directories found below show that the disk was
  // not listed at all.
  EXPECT_FALSE(scan.Step());
  EXPECT_EQ(scan.failure(), ScanFailure::Refused);
  ASSERT_TRUE(ScanFailureNotice(ScanFailure::Refused));
  EXPECT_NE(ScanFailureNotice(ScanFailure::Refused)->text.find("zumora repair"), std::string::npos);
  EXPECT_EQ(scan.DirsFound(), 0);
  // The unusable journal must be left byte for byte as it was. The test then removes it itself,
  // because ExpectNothingLeft accepts no journal.
  EXPECT_EQ(ReadBytes(data_ / kJournalFile), "not a journal");
  sfs::remove(data_ / kJournalFile);
  ExpectNothingLeft("LATER");
}

TEST_F(ScanFailures, AnIndexThatCannotBeWritten) {
  // A directory in the index's place cannot be opened for writing even by the superuser, which
  // removing permissions would not ensure.
  sfs::remove(data_ / "filebase.dat");
  sfs::create_directory(data_ / "filebase.dat");
  MakeFile(disk_ / "a", 1);
  EXPECT_EQ(CheckDiskFolderFree(store_, "NOINDEX"), FolderResult::Failed);
  DiskScan scan(store_, {"NOINDEX", "FD", "a:", disk_.string()}, {}, [] {
    return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1, 1});
  });
  while (scan.Step()) {
  }
  EXPECT_EQ(scan.failure(), ScanFailure::WriteFailed);
  // ExpectNothingLeft cannot be used here, because it reads the index as a file.
  EXPECT_FALSE(sfs::exists(data_ / "NOINDEX"));
}

// The pointers are borrowed. The expected texts belong to strings in the test, which must outlive
// the table.
struct RegistrationCase {
  const char* genre;
  const char* title;
  const char* expected;  // the notice's text, or "=" followed by the disk name
};

TEST(Registration, ChecksTheGenreThenTheName) {
  const std::string forbidden = ForbiddenNameNotice().text;
  const std::string missing = "ジャンル名もしくはディスクタイトルが入力されてません";
  const std::string reserved = "ジャンル名に　<<すべて>>　は入れてはいけません";
  // The title is converted first and then checked, so a full-width character is judged by what it
  // becomes. Letters, digits and katakana turn half-width, and ガ becomes two characters, ｶ and its
  // voicing mark. Kanji stay as they are.
  const RegistrationCase cases[] = {
      {"", "DISK", missing.c_str()},
      {"FD", "", missing.c_str()},
      {"<<すべて>>", "a/b", reserved.c_str()},  // the genre is examined first
      {"FD", "a/b", forbidden.c_str()},
      {"FD", "a\"b", forbidden.c_str()},
      {"FD", "why?", forbidden.c_str()},
      {"FD", "a*", forbidden.c_str()},
      {"FD", "c:", forbidden.c_str()},
      {"FD", "a\\b", forbidden.c_str()},
      {"FD", "a,b;c<d>e|f", forbidden.c_str()},
      {"FD", ".", forbidden.c_str()},
      {"FD", "..", forbidden.c_str()},
      {"FD", "．．", forbidden.c_str()},  // full-width dots become ".."
      {"FD", "／", forbidden.c_str()},    // full-width slash becomes "/"
      {"FD", "café", forbidden.c_str()},  // the index would hold "caf?"
      {"FD", "ＣＤ①ソフト", "=CD①ｿﾌﾄ"},  // ① is in the code page
      {"FD", "ＡＢＣ１２３", "=ABC123"},
      {"FD", "ガイド", "=ｶﾞｲﾄﾞ"},
      {"FD", "...", "=..."},
      {"FD", "第1回〜第2回", "=第1回~第2回"},  // the wave dash typed here is the code page's ～
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.genre) + " / " + c.title);
    std::string name;
    auto notice = CheckRegistration(c.genre, c.title, name);
    if (c.expected[0] == '=') {
      EXPECT_FALSE(notice);
      // Adding 1 skips the equals sign that marks an accepted title.
      EXPECT_EQ(name, c.expected + 1);
    } else {
      ASSERT_TRUE(notice);
      EXPECT_EQ(notice->text, c.expected);
      EXPECT_EQ(notice->icon, ui::MsgIcon::Critical);
    }
  }
  // The table compares against the function's own text, so the wording is pinned here once as a
  // literal.
  EXPECT_EQ(forbidden, "タイトルに\r   * ? \\ / , < > : ; | \"\rは入れてはいけません");
  EXPECT_EQ(ForbiddenNameNotice().title, "警告");
}

TEST(Registration, NamesFromOutsideTheWindowAreCheckedWhole) {
  // Each refusal names its cause; "" stands for the forbidden-character
  // message, nullptr for one that is accepted.
  const std::string forbidden = ForbiddenNameNotice().text;
  const std::string shift_jis = "タイトルにシフトJISにない文字は入れてはいけません";
  // The table also fixes which cause is named when a name has two. A line break is reported before
  // another control character, and a character outside Shift JIS before a forbidden one such as
  // the asterisk.
  const struct {
    std::string name;
    const char* refused;
  } cases[] = {
      {"GAMES 1", nullptr},
      {"ｶﾞｲﾄﾞ", nullptr},
      {"", ""},
      {"../x", ""},
      {"..", ""},
      {"a\\b", ""},
      {"a\bb", "タイトルに制御文字（0x08）は入れてはいけません"},  // backspace
      {"a\tb", "タイトルに制御文字（0x09）は入れてはいけません"},
      {"esc\x1b[31m", "タイトルに制御文字（0x1B）は入れてはいけません"},
      {"a\x7f", "タイトルに制御文字（0x7F）は入れてはいけません"},
      {"line\nbreak", "タイトルに改行は入れてはいけません"},
      {"cr\rx\x1b", "タイトルに改行は入れてはいけません"},
      {"café", shift_jis.c_str()},
      {"bad \xEF\xBF\xBD byte", shift_jis.c_str()},  // what a byte that is no character decodes to
      {"a*\xEF\xBF\xBD", shift_jis.c_str()},
      {std::string(255, 'a'), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto notice = IncomingDiskNameNotice(c.name);
    // Must be fatal when an expected refusal is missing or an unexpected one appears, so that the
    // comparisons below run on a notice that was meant to exist.
    ASSERT_EQ(!notice, c.refused == nullptr);
    if (notice) {
      EXPECT_EQ(notice->text, *c.refused ? std::string(c.refused) : forbidden);
      EXPECT_EQ(notice->title, "警告");
      EXPECT_EQ(notice->icon, ui::MsgIcon::Critical);
    }
  }
  // 255 characters are accepted in the table above and 256 are refused, with a message of its own
  // rather than the one about forbidden characters.
  auto too_long = IncomingDiskNameNotice(std::string(256, 'a'));
  ASSERT_TRUE(too_long);
  EXPECT_NE(too_long->text, forbidden);
  EXPECT_EQ(too_long->icon, ui::MsgIcon::Critical);
}

TEST(Registration, ANameThatAFolderOrADiskHasIsTaken) {
  TempDir tmp;
  CatalogStore store(tmp.str());
  // LISTED has an index entry but no folder, and X below has a folder but no entry. Either one is
  // enough to make the name taken.
  WriteBytes(tmp.path() / "filebase.dat", IndexEntryBytes("LISTED", 0, 0, 0, 0, "FD", "2024/01/02"));
  sfs::create_directory(tmp.path() / "X");
  EXPECT_EQ(CheckDiskFolderFree(store, "NEW"), FolderResult::Free);
  EXPECT_EQ(CheckDiskFolderFree(store, "X"), FolderResult::Exists);
  EXPECT_EQ(CheckDiskFolderFree(store, "LISTED"), FolderResult::Exists);  // its folder may be missing
  // The check does not create the folder of a free name. That is left to the scan.
  EXPECT_FALSE(sfs::exists(tmp.path() / "NEW"));
  EXPECT_EQ(DuplicateNameNotice().text, "同じタイトル名は使えません");
  std::string error;
  // An empty name is a failure and neither free nor taken, and the caller gets a text that
  // explains it.
  EXPECT_EQ(CheckDiskFolderFree(store, "", &error), FolderResult::Failed);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vu::catalog
