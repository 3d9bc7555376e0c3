/*
 * Drives the record readers, the record writer and the store's one-call forms over file.dat and
 * dir.dat, mostly on real folders in temporary directories. Expected bytes come from the fixture's
 * record builders rather than from the writer, so a mistake shared by writing and reading still
 * shows. Records are numbered from 1 but directories from 0, so directory d sits in record d + 1.
 * A directory stores only the number of its last file, which makes its range depend on the record
 * before it. Failures are told apart by the status kind and, where several causes share a kind, by
 * a piece of the message.
 */
#include "catalog/record_files.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace vu::catalog {
namespace {

using fixture::DirRecordBytes;
using fixture::FileRecordBytes;
using fixture::ReadBytes;
using fixture::TempDir;
using fixture::WriteBytes;

// Repeats whole strings, so a multi-byte character passed in is not split; an n of zero or less
// gives an empty string.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Writes a disk the way the scan does and checks the bytes against records
// built from the layout tables, then reads everything back.
TEST(RecordFiles, RoundTripOfAScannedDisk) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "ディスク");
  CatalogStore store(dir.str());
  // The third argument is the directory number, counted from 0. Files stand in directory order (0,
  // 2, 2, 3) because each directory owns one unbroken run of file records; nothing is in directory
  // 1, which makes DOS the empty one.
  const std::vector<FileRecord> files = {
      MakeFileRecord("AUTOEXEC.BAT", "97/05/12", 0, 120),
      MakeFileRecord("表示ソフト.LZH", "97/05/13", 2, 99999),
      MakeFileRecord(Repeat("長", 100) + ".TXT", "97/05/14", 2, 7),  // 204 bytes
      MakeFileRecord("LHA.EXE", "96/12/31", 3, 40000, "アーカイバ"),
  };
  // Root, DOS (empty), UTIL, DOS\BIN.
  const std::vector<DirRecord> dirs = {MakeDirRecord("a:", 1, 0), MakeDirRecord("DOS", 1, 0),
                                       MakeDirRecord("UTIL", 3, 0), MakeDirRecord("BIN", 4, 1)};
  // The vectors count from 0 and the records from 1, hence i + 1 in both loops. Both writers are
  // closed before anything is read back, since written records may still be held in memory until
  // then.
  RecordWriter fw, dw;
  ASSERT_TRUE(fw.OpenFile(store, "ディスク", RecordWriter::Mode::Create));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(fw.Write(i + 1, files[i]));
  ASSERT_TRUE(fw.Close());
  ASSERT_TRUE(dw.OpenDir(store, "ディスク", RecordWriter::Mode::Create));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(dw.Write(i + 1, dirs[i]));
  ASSERT_TRUE(dw.Close());

  const auto folder = dir.path() / "ディスク";
  // The lengths count characters, not bytes: the second name takes 14 bytes in code page 932 but
  // has length 9. The third is 104 characters in 204 bytes; the field keeps 150 bytes, which is 75
  // double-byte characters, while the length stays 104.
  EXPECT_EQ(ReadBytes(folder / "file.dat"),
            FileRecordBytes("AUTOEXEC.BAT", 12, "", 0, "97/05/12", 0, 120) +
                FileRecordBytes("\x95\x5c\x8e\xa6\x83\x5c\x83\x74\x83\x67.LZH", 9, "", 0, "97/05/13", 2, 99999) +
                FileRecordBytes(Repeat("\x92\xb7", 75), 104, "", 0, "97/05/14", 2, 7) +
                FileRecordBytes("LHA.EXE", 7, "\x83\x41\x81\x5b\x83\x4a\x83\x43\x83\x6f", 5, "96/12/31", 3, 40000));
  EXPECT_EQ(ReadBytes(folder / "dir.dat"), DirRecordBytes("a:", 2, 1, 0) + DirRecordBytes("DOS", 3, 1, 0) +
                                               DirRecordBytes("UTIL", 4, 3, 0) + DirRecordBytes("BIN", 3, 4, 1));

  FileRecordReader files_in;
  ASSERT_TRUE(files_in.Open(store, "ディスク"));
  ASSERT_EQ(files_in.count(), 4);
  FileRecord r;
  for (int n : {4, 1, 3, 2}) {  // random access, out of order
    ASSERT_TRUE(files_in.Read(n, r));
    FileRecord expected = files[n - 1];
    // Only the text is shortened. NameLen still says 104 after reading, so the rest of the record
    // compares equal.
    if (n == 3) expected.Name = Repeat("長", 75);  // what the field holds
    EXPECT_EQ(r, expected) << n;
  }

  DirRecordReader dirs_in;
  ASSERT_TRUE(dirs_in.Open(store, "ディスク"));
  std::string path;
  // The root's own name "a:" is not part of a path. Directory 3 is BIN, whose parent is 1 (DOS),
  // whose parent is 0, giving \DOS\BIN\.
  const std::pair<int, const char*> paths[] = {{0, "\\"}, {1, "\\DOS\\"}, {2, "\\UTIL\\"}, {3, "\\DOS\\BIN\\"}};
  for (auto [d, expected] : paths) {
    ASSERT_TRUE(dirs_in.DirectoryPath(d, path));
    EXPECT_EQ(path, expected);
  }
  // A range starts one past the previous directory's LastFile. With LastFile values 1, 1, 3, 4,
  // directory 0 gets 1 to 1, directory 1 gets 2 to 1, which is empty, and directory 2 gets 2 to 3.
  int first = 0, last = 0;
  ASSERT_TRUE(dirs_in.FileRange(0, 4, first, last));
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 1));
  ASSERT_TRUE(dirs_in.FileRange(1, 4, first, last));  // a directory without files
  EXPECT_EQ(last, first - 1);
  ASSERT_TRUE(dirs_in.FileRange(2, 4, first, last));
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 3));

  // The one-call forms give the same.
  ASSERT_TRUE(store.DirectoryPath("ディスク", 3, path));
  EXPECT_EQ(path, "\\DOS\\BIN\\");
  ASSERT_TRUE(store.ReadFileRecord("ディスク", 2, r));
  EXPECT_EQ(r.Name, "表示ソフト.LZH");
  // Title and TitleLen are separate fields and must be changed together, as reading takes only
  // TitleLen characters. The count is 4 although the text takes 8 bytes on disk.
  r.Title = "新しい題";
  r.TitleLen = 4;
  ASSERT_TRUE(store.WriteFileRecord("ディスク", 2, r));
  FileRecord again;
  ASSERT_TRUE(store.ReadFileRecord("ディスク", 2, again));
  EXPECT_EQ(again, r);
  DirRecord d;
  ASSERT_TRUE(store.ReadDirRecord("ディスク", 4, d));
  d.LastFile = 4;
  ASSERT_TRUE(store.WriteDirRecord("ディスク", 4, d));
  EXPECT_EQ(ReadBytes(folder / "file.dat").size(), 4 * kFileRecordSize);  // nothing else moved
}

TEST(RecordFiles, EmptyDiskAndDiskWithoutSubdirectories) {
  TempDir dir;
  fixture::WriteSampleDisk(dir.path());
  CatalogStore store(dir.str());
  FileRecordReader files;
  ASSERT_TRUE(files.Open(store, "EMPTY"));
  EXPECT_EQ(files.count(), 0);
  FileRecord r;
  // Record 1 is already past the end of an empty file, and that is reported as damage, not as a
  // missing disk.
  EXPECT_EQ(files.Read(1, r).kind, StoreError::Damaged);
  DirRecordReader dirs;
  ASSERT_TRUE(dirs.Open(store, "EMPTY"));
  // A disk without files or subdirectories still has its root record; its range of 1 to 0 makes a
  // loop from first to last run zero times.
  ASSERT_EQ(dirs.count(), 1);
  int first = 0, last = 0;
  ASSERT_TRUE(dirs.FileRange(0, 0, first, last));
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 0));
  std::string path;
  ASSERT_TRUE(dirs.DirectoryPath(0, path));
  EXPECT_EQ(path, "\\");
  EXPECT_EQ(dirs.DirectoryPath(1, path).kind, StoreError::Damaged);
}

// Damaged record files: each must give a clear error, never a crash or a
// read past the file.
TEST(RecordFiles, DamagedDirectoryRecords) {
  // Path and range are judged separately because they use different fields: a bad parent spoils
  // only the path, a bad LastFile only the range. A bad length or a directory number out of range
  // spoils both.
  struct Case {
    const char* what;
    std::string dir_dat;
    int dir_no;        // asked for its path and its files
    const char* path_error;   // nullptr: the path is fine
    const char* range_error;  // nullptr: the range is fine
  };
  const std::string root = DirRecordBytes("a:", 2, 1, 0);
  std::string chain;
  // Entry d becomes directory d once the root is put in front, and its parent is d - 1, so the
  // chain is 2001 levels deep and the file holds 2002 records.
  for (int d = 1; d <= 2001; ++d) chain += DirRecordBytes("D", 1, 1, d - 1);
  const Case cases[] = {
      {"parent cycle", root + DirRecordBytes("X", 1, 1, 2) + DirRecordBytes("Y", 1, 1, 1), 2, "循環", nullptr},
      {"parent is itself", root + DirRecordBytes("X", 1, 1, 1), 1, "循環", nullptr},
      {"parent out of range", root + DirRecordBytes("X", 1, 1, 9), 1, "Parent (9)", nullptr},
      {"negative parent", root + DirRecordBytes("X", 1, 1, -1), 1, "Parent (-1)", nullptr},
      {"dir number past the records", root, 5, "範囲外", "範囲外"},
      {"negative dir number", root, -1, "範囲外", "範囲外"},
      {"LastFile goes down", root + DirRecordBytes("X", 1, 0, 0), 1, nullptr, "より小さく"},
      {"LastFile past the files", root + DirRecordBytes("X", 1, 7, 0), 1, nullptr, "を超えています"},
      {"negative NameLen", root + DirRecordBytes("X", -4, 1, 0), 1, "NameLen", "NameLen"},
      {"no records at all", "", 0, "レコードがありません", "レコードがありません"},
      {"half a record at the end", root + std::string(100, 'x'), 1, "範囲外", "範囲外"},
      // A chain of 2001 directories under the root: one more than a disk
      // holds. Walking such chains for every directory took minutes.
      {"directory past the 2001 of a disk", root + chain, 2001, "範囲外", "範囲外"},
  };
  for (const auto& c : cases) {
    DirRecordReader dirs;
    // Opening succeeds even for empty or cut-off contents; the damage is reported when a directory
    // is asked for.
    ASSERT_TRUE(dirs.OpenBytes(c.dir_dat));
    std::string path;
    Status s = dirs.DirectoryPath(c.dir_no, path);
    if (c.path_error) {
      EXPECT_EQ(s.kind, StoreError::Damaged) << c.what;
      EXPECT_NE(s.error.find(c.path_error), std::string::npos) << c.what << ": " << s.error;
    } else {
      EXPECT_TRUE(s) << c.what << ": " << s.error;
    }
    int first = 0, last = 0;
    // With 5 files, a LastFile of 7 is too large, and a LastFile of 0 after the root's 1 goes
    // backwards.
    s = dirs.FileRange(c.dir_no, /*file_count=*/5, first, last);
    if (c.range_error) {
      EXPECT_EQ(s.kind, StoreError::Damaged) << c.what;
      EXPECT_NE(s.error.find(c.range_error), std::string::npos) << c.what << ": " << s.error;
    } else {
      EXPECT_TRUE(s) << c.what << ": " << s.error;
    }
  }
}

TEST(RecordFiles, FileShorterThanItsCount) {
  TempDir dir;
  // Two whole records and 200 stray bytes. The tail is too short for a record, so the count rounds
  // down to 2 and record 3 is refused instead of being filled from those bytes.
  WriteBytes(dir.path() / "D" / "file.dat",
             FileRecordBytes("A", 1, "", 0, "97/05/12", 0, 1) + FileRecordBytes("B", 1, "", 0, "97/05/12", 0, 1) +
                 std::string(200, 'x'));
  CatalogStore store(dir.str());
  FileRecordReader files;
  ASSERT_TRUE(files.Open(store, "D"));
  EXPECT_EQ(files.count(), 2);
  FileRecord r;
  ASSERT_TRUE(files.Read(2, r));
  Status s = files.Read(3, r);
  EXPECT_EQ(s.kind, StoreError::Damaged);
  EXPECT_NE(s.error.find("2 件分しかありません"), std::string::npos) << s.error;
  // Zero is refused too, since the first record is number 1.
  EXPECT_EQ(files.Read(0, r).kind, StoreError::Damaged);
  EXPECT_EQ(store.ReadFileRecord("NOSUCH", 1, r).kind, StoreError::NotFound);
}

// A name from a foreign or damaged index must never open anything outside
// the data directory.
TEST(RecordFiles, DiskNamesThatAreNotOneFolderAreRefused) {
  TempDir dir;
  const auto data = dir.path() / "data";
  fixture::WriteSampleDisk(data);
  // These are well-formed records in a folder that "../outside" really reaches from the data
  // directory, so a name that slipped through would open them and not merely fail as not found.
  WriteBytes(dir.path() / "outside" / "file.dat", FileRecordBytes("SECRET", 6, "", 0, "", 0, 1));
  WriteBytes(dir.path() / "outside" / "dir.dat", DirRecordBytes("a:", 2, 1, 0));
  CatalogStore store(data.string());
  // The length 7 keeps the NUL inside the last name. Cut at the NUL, it would become "EMPTY", a
  // disk that exists.
  const std::string bad[] = {"", ".", "..", "../outside", "a/b", "/etc", std::string("EMPTY\0x", 7)};
  for (const auto& name : bad) {
    FileRecord f;
    DirRecord d;
    std::string path;
    FileRecordReader fr;
    DirRecordReader dr;
    RecordWriter w;
    EXPECT_EQ(fr.Open(store, name).kind, StoreError::BadName) << name;
    EXPECT_EQ(dr.Open(store, name).kind, StoreError::BadName) << name;
    EXPECT_EQ(w.OpenFile(store, name, RecordWriter::Mode::Update).kind, StoreError::BadName) << name;
    EXPECT_EQ(store.ReadFileRecord(name, 1, f).kind, StoreError::BadName) << name;
    EXPECT_EQ(store.WriteDirRecord(name, 1, d).kind, StoreError::BadName) << name;
    EXPECT_EQ(store.DirectoryPath(name, 0, path).kind, StoreError::BadName) << name;
    EXPECT_EQ(store.RemoveDiskFolder(name).kind, StoreError::BadName) << name;
  }
  // Removal was among the calls tried with each name, so both folders must still have their files.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "outside" / "file.dat"));
  EXPECT_TRUE(std::filesystem::exists(data / "EMPTY" / "file.dat"));
}

TEST(RecordFiles, RemoveDiskFolder) {
  TempDir dir;
  fixture::WriteSampleDisk(dir.path());
  CatalogStore store(dir.str());
  ASSERT_TRUE(store.RemoveDiskFolder("EMPTY"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "EMPTY"));
  EXPECT_EQ(store.RemoveDiskFolder("EMPTY").kind, StoreError::NotFound);

  // A folder inside is not the store's to delete: nothing is removed.
  std::filesystem::create_directories(dir.path() / fixture::kDiskNameUtf8 / "keep");
  // The refusal has to come before the first deletion; otherwise file.dat would be gone while the
  // folder remained.
  EXPECT_EQ(store.RemoveDiskFolder(fixture::kDiskNameUtf8).kind, StoreError::Io);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / fixture::kDiskNameUtf8 / "file.dat"));
}

TEST(RecordFiles, WriterReportsAFullDisk) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "D");
  CatalogStore store(dir.str());
  RecordWriter w;
  // Update mode opens here although the folder has no file.dat yet. The file is opened before the
  // limit is lowered, so the failure comes from writing.
  ASSERT_TRUE(w.OpenFile(store, "D", RecordWriter::Mode::Update));
  // A disk that takes no more than 1000 bytes of the file.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 1000;
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With it
  // ignored, the write returns an error that the writer can report.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status s;
  // Records are gathered: the failure shows at the latest when closing.
  for (int n = 1; n <= 300 && s; ++n) s = w.Write(n, MakeFileRecord("F", "97/05/12", 0, 1));
  if (s) s = w.Close();
  // The one-call form meets the same limit: name and title alone take 310 bytes a record, so
  // record 10 starts beyond byte 2790, well over 1000.
  const Status single = store.WriteFileRecord("D", 10, MakeFileRecord("F", "97/05/12", 0, 1));
  // Limit and handler belong to the whole process, so both are put back before the checks. Only
  // the soft limit was lowered, which lets it be raised again without privileges.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(s.kind, StoreError::Io);
  EXPECT_NE(s.error.find("書き込めません"), std::string::npos) << s.error;
  EXPECT_EQ(w.Close().kind, StoreError::Io);  // the failure sticks
  EXPECT_EQ(single.kind, StoreError::Io);
}

}  // namespace
}  // namespace vu::catalog
