// File records added and removed by hand, compared with records built from
// the layout tables, the whole catalog checked after every edit; refusals
// change nothing; a read-only folder and a full disk give a clear error and
// leave nothing behind.
#include "catalog/file_records.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <map>

#include "browse/file_titles.h"
#include "catalog/catalog_check.h"
#include "tests/catalog/catalog_fixture.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;
using State = std::map<std::string, std::string>;

// The sample disk's records by letter: a: README.TXT (R), 表示.LZH (H);
// \UTIL\ ソフト一覧.TXT (S); \DOS\BIN\ LHA.EXE (L), whose Reserved bytes are
// not zero, so a record that moves shows it moved whole.
std::string Rec(char c, int new_dir = 0) {
  // The second argument of FileRecordBytes counts the characters of the name, not its bytes:
  // 表示.LZH takes 8 bytes in code page 932 but is given as 6, and ソフト一覧.TXT takes 14 but is given
  // as 9.
  switch (c) {
    case 'R': return FileRecordBytes("README.TXT", 10, "", 0, "97/05/12", 0, 1234);
    case 'H': return FileRecordBytes("\x95\x5c\x8e\xa6.LZH", 6, "", 0, "97/05/13", 0, 56789);
    case 'S':
      return FileRecordBytes("\x83\x5c\x83\x74\x83\x67\x88\xea\x97\x97.TXT", 9,
                             "\x83\x5c\x83\x74\x83\x67\x82\xcc\x88\xea\x97\x97", 6, "98/01/02", 2, 42);
    case 'L': {
      std::string r = FileRecordBytes("LHA.EXE", 7, "", 0, "96/12/31", 3, 40000);
      // A record is 330 bytes, so offset 328 is its last two. An edit that rebuilt a record from
      // its known fields instead of moving it whole would lose them and fail the comparison of
      // file.dat.
      PutInt(r, 328, 2, 0x3412);
      return r;
    }
    case 'X': return FileRecordBytes("X.TXT", 5, "", 0, "99/09/09", 0, 40000);
    case 'N': return FileRecordBytes("NEW.TXT", 7, "", 0, "        ", new_dir, 0);
  }
  ADD_FAILURE() << c;
  return {};
}

// Lays the records end to end, so the place of a letter is its record number counted from 1: in
// "RHSL" S is record 3. A repeated letter stands for a stale copy.
std::string Records(std::string_view letters, int new_dir = 0) {
  std::string out;
  for (char c : letters) out += Rec(c, new_dir);
  return out;
}

// Builds dir.dat from the number of the last file of each directory. A directory's files run from
// one past the previous number up to its own: {2, 2, 3, 4} gives the root records 1 and 2, DOS
// none, UTIL record 3 and BIN record 4. At most four numbers fit the name and parent tables.
std::string Dirs(const std::vector<int>& last_files) {
  static const char* const kNames[] = {"a:", "DOS", "UTIL", "BIN"};
  static const int kParents[] = {0, 0, 0, 1};
  std::string out;
  for (std::size_t k = 0; k < last_files.size(); ++k) {
    out += DirRecordBytes(kNames[k], static_cast<int>(std::string_view(kNames[k]).size()), last_files[k], kParents[k]);
  }
  return out;
}

constexpr std::int64_t kSampleFree = 1000000;
constexpr std::int64_t kOneFree = 2147480000;  // X.TXT's 40,000 bytes would pass the 32-bit limit

// Gives the whole of filebase.dat, so a comparison also covers the entries of the disks not
// edited. The directory count leaves out the root: 3 for the sample's four directories, 0 for the
// others.
std::string Index(int sample_files, std::int64_t sample_free, int empty_files, int one_files, std::int64_t one_free) {
  return IndexEntryBytes(kDiskName, 3, sample_files, 1457664, sample_free, "FD", "1997/05/12") +
         IndexEntryBytes("EMPTY", 0, empty_files, 0, 0, "CD", "1998/01/01") +
         IndexEntryBytes("ONE", 0, one_files, 0, one_free, "FD", "2000/01/01");
}

// DOSツール (four directories), EMPTY (the root alone, no files) and ONE
// (the root alone with X.TXT).
void WriteCatalog(const sfs::path& dir) {
  WriteSampleDisk(dir);
  WriteBytes(dir / kDiskNameUtf8 / "file.dat", Records("RHSL"));
  WriteBytes(dir / "ONE" / "file.dat", Records("X"));
  WriteBytes(dir / "ONE" / "dir.dat", DirRecordBytes("c:", 2, 1, 0));
  WriteBytes(dir / "filebase.dat", Index(4, kSampleFree, 0, 1, kOneFree));
}

// findings.front() is evaluated only when the expectation fails, that is with at least one
// finding, so an empty list does not reach it.
void ExpectCatalogWhole(const CatalogStore& store) {
  std::vector<std::string> findings;
  ASSERT_TRUE(CheckCatalog(store, {}, findings));
  EXPECT_TRUE(findings.empty()) << findings.front();
}

struct Step {
  bool add;
  std::string disk;
  int dir;
  std::string name;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  // The disk of the last step afterwards.
  std::string files;  // records by letter, stale ones included
  std::vector<int> last_files;
  int file_count;
  std::int64_t free;
  // What the last step returned.
  int record, shown_first, shown_last;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Must stand above kCases, whose steps copy it: objects like these in one source file are
// initialized in the order they are written.
const std::string kSample = kDiskNameUtf8;

// The sample starts as "RHSL" with last files {2, 2, 3, 4}. An add takes the first place of its
// directory's range: in the root N becomes record 1, the rest move down one and the numbers become
// {3, 3, 4, 5}. A delete moves later records up and keeps the file's length, so taking R gives
// "HSLL" with a count of 3 and a stale L at the end. A directory left empty has shown_last one
// below shown_first, as 3 and 2 for UTIL.
const Case kCases[] = {
    {"add to the root", {{true, kSample, 0, "NEW.TXT"}}, "NRHSL", {3, 3, 4, 5}, 5, kSampleFree, 1, 1, 3},
    {"add to an empty directory", {{true, kSample, 1, "NEW.TXT"}}, "RHNSL", {2, 3, 4, 5}, 5, kSampleFree, 3, 3, 3},
    {"add to the last directory", {{true, kSample, 3, "NEW.TXT"}}, "RHSNL", {2, 2, 3, 5}, 5, kSampleFree, 4, 4, 5},
    {"add to a disk without subdirectories or files", {{true, "EMPTY", 0, "NEW.TXT"}}, "N", {1}, 1, 0, 1, 1, 1},
    {"delete the first file of the root",
     {{false, kSample, 0, "README.TXT"}}, "HSLL", {1, 1, 2, 3}, 3, kSampleFree + 1234, 1, 1, 1},
    {"delete the only file of a directory",
     {{false, kSample, 2, "ソフト一覧.TXT"}}, "RHLL", {2, 2, 2, 3}, 3, kSampleFree + 42, 3, 3, 2},
    {"delete the last file of the last directory",
     {{false, kSample, 3, "LHA.EXE"}}, "RHSL", {2, 2, 3, 3}, 3, kSampleFree + 40000, 4, 4, 3},
    {"delete the only file of a disk; free space stops at the 32-bit limit",
     {{false, "ONE", 0, "X.TXT"}}, "X", {0}, 0, 2147483647, 1, 1, 0},
    {"an add after deletes overwrites the first stale record and keeps the next",
     {{false, kSample, 0, "README.TXT"}, {false, kSample, 0, "表示.LZH"}, {true, kSample, 0, "NEW.TXT"}},
     "NSLL", {1, 1, 2, 3}, 3, kSampleFree + 1234 + 56789, 1, 1, 1},
};

class FileRecordEdits : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { WriteCatalog(tmp_.path()); }
  // Declared before store_, which is built from its path; members are initialized in the order of
  // declaration.
  TempDir tmp_;
  CatalogStore store_{tmp_.str()};
};

TEST_P(FileRecordEdits, GiveTheRecordsOfTheLayoutAndAWholeCatalog) {
  const Case& c = GetParam();
  FileRecordEdit edit;
  for (const Step& s : c.steps) {
    Status st = s.add ? AddFileRecord(store_, s.disk, s.dir, s.name, edit)
                      : DeleteFileRecord(store_, s.disk, s.dir, s.name, edit);
    ASSERT_TRUE(st) << st.error;
    EXPECT_EQ(edit.Name, s.name);
    ExpectCatalogWhole(store_);
  }
  const Step& last = c.steps.back();
  const sfs::path disk = tmp_.path() / last.disk;
  // The new record carries the number of its directory. Passing the last step's dir gives the
  // right one because in these cases an add is always the last step.
  EXPECT_EQ(ReadBytes(disk / "file.dat"), Records(c.files, last.dir));
  if (last.disk == kSample) {
    EXPECT_EQ(ReadBytes(disk / "dir.dat"), Dirs(c.last_files));
    EXPECT_EQ(ReadBytes(tmp_.path() / "filebase.dat"), Index(c.file_count, c.free, 0, 1, kOneFree));
  } else {
    EXPECT_EQ(ReadBytes(disk / "dir.dat"), DirRecordBytes(last.disk == "ONE" ? "c:" : "q:", 2, c.last_files[0], 0));
    EXPECT_EQ(ReadBytes(tmp_.path() / "filebase.dat"),
              last.disk == "ONE" ? Index(4, kSampleFree, 0, c.file_count, c.free) : Index(4, kSampleFree, 1, 1, kOneFree));
  }
  EXPECT_EQ(edit.FileCount, c.file_count);
  EXPECT_EQ(edit.DirEnd, c.last_files);
  EXPECT_EQ(edit.Record, c.record);
  EXPECT_EQ(edit.ShownFirst, c.shown_first);
  EXPECT_EQ(edit.ShownLast, c.shown_last);
}

// Test names may hold only letters, digits and underscores and must differ, so "add to the root"
// becomes add_to_the_root. The cast keeps negative char values out of isalnum, where they are
// undefined.
INSTANTIATE_TEST_SUITE_P(Disks, FileRecordEdits, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.what;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

class FileRecordRefusals : public ::testing::Test {
 protected:
  void SetUp() override { WriteCatalog(tmp_.path()); }

  // The edit fails with `kind` and leaves every file as it was.
  void ExpectRefused(const std::function<Status()>& edit, StoreError kind, std::string_view text) {
    const State before = Snapshot(tmp_.path());
    Status s = edit();
    // The kind alone would let a refusal for the wrong reason pass, so a piece of the text is
    // wanted too. The second snapshot is taken after the call, whatever it returned.
    EXPECT_EQ(s.kind, kind) << s.error;
    EXPECT_NE(s.error.find(text), std::string::npos) << s.error;
    EXPECT_EQ(Snapshot(tmp_.path()), before);
  }

  TempDir tmp_;
  CatalogStore store_{tmp_.str()};
  FileRecordEdit edit_;
};

TEST_F(FileRecordRefusals, BadInputChangesNothing) {
  // The helpers only build the call; ExpectRefused makes it after its first snapshot. By then the
  // helper's parameters are gone, so the closure copies them, while store_ and edit_ are reached
  // through this.
  auto add = [&](std::string disk, int dir, std::string name) {
    return [=, this] { return AddFileRecord(store_, disk, dir, name, edit_); };
  };
  auto del = [&](std::string disk, int dir, std::string name) {
    return [=, this] { return DeleteFileRecord(store_, disk, dir, name, edit_); };
  };
  ExpectRefused(add(kSample, 0, "README.TXT"), StoreError::Exists, "README.TXT");
  ExpectRefused(add(kSample, 0, ""), StoreError::BadName, "空");
  ExpectRefused(add(kSample, 0, "A\nB"), StoreError::BadName, "制御文字");
  ExpectRefused(add(kSample, 4, "NEW.TXT"), StoreError::NotFound, "ディレクトリ番号 4");
  ExpectRefused(add("NONE", 0, "NEW.TXT"), StoreError::NotFound, "NONE");
  ExpectRefused(del(kSample, 0, "LHA.EXE"), StoreError::NotFound, "LHA.EXE");  // in another directory
  ExpectRefused(del(kSample, 1, "README.TXT"), StoreError::NotFound, "README.TXT");
  ExpectRefused(del(kSample, -1, "README.TXT"), StoreError::NotFound, "-1");
  // Names are compared whole and exactly.
  ExpectRefused(del(kSample, 0, "readme.txt"), StoreError::NotFound, "readme.txt");
  ExpectRefused(del(kSample, 0, "README.TX"), StoreError::NotFound, "README.TX");
}

TEST_F(FileRecordRefusals, ADamagedDiskIsNotEdited) {
  // UTIL's LastFile below DOS's: the ranges no longer say which file is whose.
  WriteBytes(tmp_.path() / kDiskNameUtf8 / "dir.dat", Dirs({2, 3, 1, 4}));
  ExpectRefused([&] { return AddFileRecord(store_, kSample, 0, "NEW.TXT", edit_); }, StoreError::Damaged,
                "LastFile");
  ExpectRefused([&] { return DeleteFileRecord(store_, kSample, 0, "README.TXT", edit_); }, StoreError::Damaged,
                "zumora check");
  browse::TitleEdit title;
  ExpectRefused([&] { return browse::SetTitle(store_, kSample, 0, "README.TXT", "T", title); }, StoreError::Damaged,
                "LastFile");
  // file.dat shorter than FileCount.
  WriteCatalog(tmp_.path());
  WriteBytes(tmp_.path() / "ONE" / "file.dat", "");
  ExpectRefused([&] { return DeleteFileRecord(store_, "ONE", 0, "X.TXT", edit_); }, StoreError::Damaged,
                "file.dat");
}

// é has no place in the records' code page and is stored as "?", and a name is cut to 150 bytes.
// edit_.Name gives back this stored form, and the search for an existing name uses it too, so 201
// letters n clash with the 200 added before.
TEST_F(FileRecordRefusals, TheNameIsStoredAsTheRecordHoldsItAndComparedSo) {
  ASSERT_TRUE(AddFileRecord(store_, kSample, 1, "café.TXT", edit_));
  EXPECT_EQ(edit_.Name, "caf?.TXT");
  const std::string long_name(200, 'n');
  ASSERT_TRUE(AddFileRecord(store_, kSample, 1, long_name, edit_));
  EXPECT_EQ(edit_.Name, std::string(150, 'n'));
  // The second add stands before the first, as a new record goes to the head of its directory. The
  // long name's length is given as 200, its length before the cut, though 150 bytes of text are
  // stored.
  EXPECT_EQ(ReadBytes(tmp_.path() / kDiskNameUtf8 / "file.dat"),
            Records("RH") + FileRecordBytes(std::string(150, 'n'), 200, "", 0, "", 1, 0) +
                FileRecordBytes("caf?.TXT", 8, "", 0, "", 1, 0) + Records("SL"));
  ExpectCatalogWhole(store_);
  ExpectRefused([&] { return AddFileRecord(store_, kSample, 1, "caf?.TXT", edit_); }, StoreError::Exists, "caf?");
  ExpectRefused([&] { return AddFileRecord(store_, kSample, 1, long_name + "x", edit_); }, StoreError::Exists, "nnn");
}

TEST_F(FileRecordRefusals, TheFirstOfTwoEqualNamesIsDeleted) {
  // The sizes 1 and 2 tell which of the equal names went: free space starts at 0 and ends at 1, so
  // it was the first. The second moves into its place, and its old copy stays as a stale record.
  WriteBytes(tmp_.path() / "ONE" / "file.dat",
             FileRecordBytes("X.TXT", 5, "", 0, "99/09/09", 0, 1) + FileRecordBytes("X.TXT", 5, "", 0, "99/09/10", 0, 2));
  WriteBytes(tmp_.path() / "ONE" / "dir.dat", DirRecordBytes("c:", 2, 2, 0));
  WriteBytes(tmp_.path() / "filebase.dat", Index(4, kSampleFree, 0, 2, 0));
  ASSERT_TRUE(DeleteFileRecord(store_, "ONE", 0, "X.TXT", edit_));
  EXPECT_EQ(edit_.Record, 1);
  EXPECT_EQ(ReadBytes(tmp_.path() / "ONE" / "file.dat"),
            FileRecordBytes("X.TXT", 5, "", 0, "99/09/10", 0, 2) + FileRecordBytes("X.TXT", 5, "", 0, "99/09/10", 0, 2));
  EXPECT_EQ(ReadBytes(tmp_.path() / "filebase.dat"), Index(4, kSampleFree, 0, 1, 1));
  ExpectCatalogWhole(store_);
}

TEST_F(FileRecordRefusals, ADiskOf32767RecordsTakesNoMoreButGivesOneUp) {
  std::string files;
  // The limit is the largest signed 16-bit value. %05d makes names from F00001.TXT to F32767.TXT,
  // ten characters each, so the fixed length of 10 holds and the buffer of 16 is enough.
  for (int i = 1; i <= kMaxRecordNumber; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    files += FileRecordBytes(name, 10, "", 0, "01/01/01", 0, 1);
  }
  WriteBytes(tmp_.path() / "ONE" / "file.dat", files);
  WriteBytes(tmp_.path() / "ONE" / "dir.dat", DirRecordBytes("c:", 2, kMaxRecordNumber, 0));
  WriteBytes(tmp_.path() / "filebase.dat", Index(4, kSampleFree, 0, kMaxRecordNumber, 0));
  ExpectRefused([&] { return AddFileRecord(store_, "ONE", 0, "NEW.TXT", edit_); }, StoreError::Full, "32767");
  ASSERT_TRUE(DeleteFileRecord(store_, "ONE", 0, "F00001.TXT", edit_));
  EXPECT_EQ(edit_.FileCount, kMaxRecordNumber - 1);
  EXPECT_EQ(edit_.DirEnd, std::vector<int>{kMaxRecordNumber - 1});
  // Records 2 to 32767 move up by 330 bytes, then the last one follows once more as the stale
  // copy, so the file keeps its length.
  EXPECT_EQ(ReadBytes(tmp_.path() / "ONE" / "file.dat"), files.substr(330) + files.substr(files.size() - 330));
  ExpectCatalogWhole(store_);
  ASSERT_TRUE(AddFileRecord(store_, "ONE", 0, "NEW.TXT", edit_));
  EXPECT_EQ(edit_.FileCount, kMaxRecordNumber);
  ExpectCatalogWhole(store_);
}

// ---- A read-only folder and a full disk, for every record edit.

struct Edit {
  const char* name;
  std::function<Status(const CatalogStore&)> run;
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.name; }

const Edit kEdits[] = {
    {"add", [](const CatalogStore& s) {
       FileRecordEdit e;
       return AddFileRecord(s, kSample, 1, "NEW.TXT", e);
     }},
    {"delete", [](const CatalogStore& s) {
       FileRecordEdit e;
       return DeleteFileRecord(s, kSample, 0, "README.TXT", e);
     }},
    {"title", [](const CatalogStore& s) {
       browse::TitleEdit e;
       return browse::SetTitle(s, kSample, 0, "README.TXT", "タイトル", e);
     }},
};

// Runs `body` in a child with a mount namespace of its own; its text is
// empty when all went well. Skipped (nullopt) where no namespace can be had.
std::optional<std::string> InOwnMountNamespace(const std::function<std::string()>& body) {
  // unshare is called in a forked child, so its mounts are not seen by the test process and go
  // when the child ends. Expectations made in the child would be lost with it, which is why body
  // reports through text sent over the pipe.
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    // The root and what is mounted under it are made private, because mounts in a new namespace
    // can otherwise propagate back to the parent's. The single byte \x01 means that no namespace
    // was to be had; body may return it too when its own mount fails.
    std::string text = unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                           ? std::string("\x01")
                           : body();
    if (!text.empty()) (void)!write(pipe_fd[1], text.data(), text.size());
    // Ends the child at once, without exit handlers or a return into the test, which would then
    // run on in two processes.
    _exit(0);
  }
  ::close(pipe_fd[1]);
  std::string text;
  char buf[4096];
  // Reads to the end of the stream before waiting for the child: in the other order a report
  // larger than the pipe's buffer would leave both waiting. The end comes only because the parent
  // has closed its own write end.
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (text == "\x01") return std::nullopt;
  return text;
}

class RecordEditFaults : public ::testing::TestWithParam<Edit> {
 protected:
  TempDir tmp_;
};

TEST_P(RecordEditFaults, AReadOnlyFolderGivesAClearErrorAndNothingChanges) {
  const sfs::path data = tmp_.path() / "data";
  WriteCatalog(data);
  const State before = Snapshot(data);
  auto text = InOwnMountNamespace([&]() -> std::string {
    const std::string dir = data.string();
    // The first call makes the folder a mount point of its own; a bind mount ignores MS_RDONLY
    // when it is created, so the remount sets it. Permission bits would not do, as they do not
    // hold back root.
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return "\x01";
    }
    Status s = GetParam().run(CatalogStore(dir));
    if (s.kind != StoreError::ReadOnly) return "not refused as read-only: " + s.error;
    return {};
  });
  if (!text || *text == "\x01") GTEST_SKIP() << "no read-only bind mount here";
  EXPECT_EQ(*text, "");
  EXPECT_EQ(Snapshot(data), before);
}

// A small file system filled up to leave 0, 1, 2, ... pages free, so that
// each write of the edit in turn is the one that finds the disk full.
TEST_P(RecordEditFaults, AFullDiskAtEachWriteGivesAClearErrorAndLeavesNothing) {
  const sfs::path fs = tmp_.path() / "fs";
  sfs::create_directory(fs);
  auto text = InOwnMountNamespace([&]() -> std::string {
    if (mount("tmpfs", fs.c_str(), "tmpfs", 0, "size=512k") != 0) return "\x01";
    const sfs::path data = fs / "data", filler = fs / "filler";
    const long page = sysconf(_SC_PAGESIZE);
    std::string report;
    int failures = 0;
    for (int free_pages = 0; free_pages < 16; ++free_pages) {
      // The filler goes first: with the file system still full from the round before, the catalog
      // could not be written anew. It lies beside data, so the snapshots do not take it in.
      sfs::remove(filler);
      sfs::remove_all(data);
      WriteCatalog(data);
      const State before = Snapshot(data);
      int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const std::string block(static_cast<std::size_t>(page), 'f');
      off_t size = 0;
      while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += page;
      // Cutting the file gives back whole pages: with pages of 4096 bytes and free_pages 3 it ends
      // 12,288 bytes earlier. max keeps the length from going below zero.
      if (::ftruncate(fd, std::max<off_t>(0, size - free_pages * page)) != 0) return "no truncate";
      ::close(fd);
      Status s = GetParam().run(CatalogStore(data.string()));
      const State now = Snapshot(data);
      // The first success ends the rounds, as the edit had room for its writes. It must have
      // changed the catalog, and an earlier round must have failed, or the full disk was never
      // met.
      if (s) {
        if (now == before) report += "reported done, changed nothing; ";
        if (failures == 0) report += "no write ever found the disk full; ";
        return report;
      }
      ++failures;
      if (s.error.empty()) report += "an error without a text; ";
      if (now != before) report += std::to_string(free_pages) + " pages free: changed or left files (" + s.error + "); ";
    }
    return report + "never done";
  });
  if (!text || *text == "\x01") GTEST_SKIP() << "no tmpfs mount here";
  EXPECT_EQ(*text, "");
}

INSTANTIATE_TEST_SUITE_P(Edits, RecordEditFaults, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vu::catalog
