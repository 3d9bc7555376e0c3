/*
 * Inserts and removes single file records in a disk's catalog. Records are numbered from 1 in
 * folder order, and a folder owns the run from one past the previous folder's LastFile up to its
 * own. An edit opens the disk under the lock, finds that run and takes one of two paths. Without
 * wide.dat, file.dat is put together again from raw byte ranges of the mapped old one and LastFile
 * is patched in dir.dat. A wide disk is first tried as a direct edit of wide.dat; if that is not
 * done, the disk is decoded whole, changed in memory and built again.
 */
#include "catalog/file_records.h"

#include "catalog/catalog_changes.h"
#include "catalog/catalog_check.h"
#include "catalog/disk_layout.h"
#include "catalog/wide_edit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vu::catalog {
namespace {

constexpr std::size_t kLastFileAt = 152;  // LastFile in a DirRecord

// LastFile of directory k, straight from the bytes of dir.dat.
int LastFileOf(const std::string& dirs, int k) {
  const char* p = dirs.data() + static_cast<std::size_t>(k) * kDirRecordSize + kLastFileAt;
  // The low byte comes first, and both go through unsigned char so that a byte of 0x80 or more is
  // not sign-extended over the other half: 2C 01 gives 300. The outer cast makes the 16 bits
  // signed again, so FF FF gives -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                                              (static_cast<unsigned char>(p[1]) << 8)));
}

// Adds `delta` to LastFile of directories `from`..DirCount; the other bytes
// of each record stay as they are.
void ShiftLastFiles(std::string& dirs, int from, int dir_count, int delta) {
  // Directories before `from` end ahead of the changed record, so they keep their LastFile. The
  // bound is inclusive because dir.dat holds DirCount + 1 records.
  for (int k = from; k <= dir_count; ++k) {
    // The old value is read before either byte is overwritten; 255 with a delta of +1 becomes 256
    // and is stored as 00 01.
    const auto v = static_cast<std::uint16_t>(LastFileOf(dirs, k) + delta);
    char* p = dirs.data() + static_cast<std::size_t>(k) * kDirRecordSize + kLastFileAt;
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
  }
}

// Record 1 is at byte 0. The number one past the last record gives the end of the table, which
// Records needs as an upper bound.
std::size_t At(int record) { return static_cast<std::size_t>(record - 1) * kFileRecordSize; }

std::string Quoted(std::string_view text) { return "「" + std::string(text) + "」"; }

Status NoFolder(std::string_view disk, int dir_no) {
  return Status::Fail(StoreError::NotFound,
                      std::string(disk) + ": ディレクトリ番号 " + std::to_string(dir_no) + " はありません");
}

// A file record that a directory already holds, or does not hold.
Status NameTaken(std::string_view disk, std::string_view name) {
  return Status::Fail(StoreError::Exists, std::string(disk) + ": このディレクトリには" + Quoted(name) + "がすでにあります");
}

Status NameMissing(std::string_view disk, std::string_view name) {
  return Status::Fail(StoreError::NotFound, std::string(disk) + ": このディレクトリに" + Quoted(name) + "はありません");
}

// Records from..to - 1 of the mapped file.dat, as one piece of the new one.
std::string_view Records(const DiskForEdit& d, int from, int to) {
  // An equal `from` and `to` give an empty piece, as when a record goes in at the very front of
  // the file. The view points into the mapping, so d.files must stay open until the commit is
  // done.
  return d.files.bytes().substr(At(from), At(to) - At(from));
}

// Commits the new file.dat, given as parts of the old one and new records,
// with dir.dat and the entry, and says what the browser needs.
Status Commit(const CatalogStore& store, DiskForEdit& d, std::vector<std::string_view> file_pieces, int dir_no,
              int record, std::string name, FileRecordEdit& out) {
  // d.dirs and d.entry are written as they stand, so the caller must have shifted LastFile and
  // changed the counts before this point.
  const std::vector<NewDiskFile> files = {{kFileRecordsFile, std::move(file_pieces)}, {kDirRecordsFile, {d.dirs}}};
  if (Status s = ReplaceDiskFilesLocked(store, d.entry, files); !s) return s;
  // `out` is first touched after the files are replaced, so a failed commit leaves the caller's
  // result alone.
  out = FileRecordEdit{};
  out.FileCount = d.entry.FileCount;
  for (int k = 0; k <= d.entry.DirCount; ++k) out.DirEnd.push_back(LastFileOf(d.dirs, k));
  (void)d.Range(dir_no, out.ShownFirst, out.ShownLast);
  out.Record = record;
  out.Name = std::move(name);
  return Status::Ok();
}

}  // namespace

// With LastFile values 3, 3 and 8, directory 0 is 1..3, directory 1 is 4..3 and so empty, and
// directory 2 is 4..8. `first` and `last` are not set when the number is refused.
Status DiskForEdit::Range(int dir_no, int& first, int& last) const {
  if (dir_no < 0 || dir_no > entry.DirCount) {
    return NoFolder(entry.Name, dir_no);
  }
  first = dir_no == 0 ? 1 : LastFileOf(dirs, dir_no - 1) + 1;
  last = LastFileOf(dirs, dir_no);
  return Status::Ok();
}

// The comparison is with the decoded text of the record, which is why AddFileRecord passes the
// name as read back from an encoded one. A name that does not decode ends the search with that
// error.
Status DiskForEdit::Find(int first, int last, std::string_view name, int& record) const {
  std::string stored;
  for (int i = first; i <= last; ++i) {
    if (Status s = DecodeFileRecordName(files.data() + At(i), stored); !s) return s;
    if (stored == name) {
      record = i;
      return Status::Ok();
    }
  }
  return NameMissing(entry.Name, name);
}

// On failure `out` may be partly filled and may already hold the lock, which then lasts until the
// caller drops the object.
Status OpenDiskForEdit(const CatalogStore& store, std::string_view disk, DiskForEdit& out) {
  if (Status s = CheckDiskName(disk); !s) return s;
  if (Status s = BeginChange(store, out.lock); !s) return s;
  if (Status s = store.FindDiskEntry(disk, out.entry); !s) return s;
  std::string path;
  (void)store.DiskFilePath(disk, kFileRecordsFile, path);
  const int map_error = out.files.Open(path);
  // Starts out as the mapping failure and is replaced once dir.dat has been tried, so after the
  // next block it is Ok just when both files could be read.
  Status read = Status::Fail(StoreError::Io, std::string(disk) + "/" + kFileRecordsFile + ": 読めません (" +
                                                 std::strerror(map_error) + ")");
  if (map_error == 0) {
    (void)store.DiskFilePath(disk, kDirRecordsFile, path);
    read = ReadCatalogFile(path, std::string(disk) + "/" + kDirRecordsFile, out.dirs);
  }
  // The checks run over the very bytes the edit starts from, read once; a
  // file that cannot be read gets CheckDisk's own words for why.
  std::vector<std::string> findings;
  const bool whole = read ? CheckDiskBytes(out.entry, out.files.bytes(), out.dirs, findings)
                          : CheckDisk(store, out.entry, findings);
  // An error from wide.dat joins the findings instead of being returned, so it reaches the caller
  // as Damaged, worded like a problem in the record files.
  if (whole && read) {
    if (Status s = OpenWideDisk(store, disk, out.wide, &out.entry); !s) findings.push_back(s.error);
  }
  if (!findings.empty()) {
    // One problem is quoted and the rest are counted: three findings show the first and "2 more".
    std::string text = std::string(disk) + " に問題があるので変更しません: " + findings.front();
    if (findings.size() > 1) text += " (ほか " + std::to_string(findings.size() - 1) + " 件)";
    return Status::Fail(StoreError::Damaged, text + "。zumora check で確かめてください");
  }
  // Still carries the read error if a file could not be read here but CheckDisk reported no
  // finding.
  return read;
}

// A disk that is not wide is decoded from its record files, so that an edit can work on either
// kind in the same form. A record that does not decode ends this with an error and leaves `out`
// partly filled.
Status WholeDisk(const DiskForEdit& d, WideDisk& out) {
  if (d.wide) {
    out = d.wide->view.Whole();
    return Status::Ok();
  }
  out = WideDisk();
  out.TotalBytes = d.entry.TotalBytes;
  out.FreeBytes = d.entry.FreeBytes;
  out.dirs.resize(static_cast<std::size_t>(d.entry.DirCount) + 1);
  for (std::size_t k = 0; k < out.dirs.size(); ++k) {
    if (Status s = DecodeDirRecord(d.dirs.data() + k * kDirRecordSize, out.dirs[k]); !s) return s;
  }
  // Sized by FileCount and not by the length of file.dat, so stale records after the last live one
  // are left out.
  out.files.resize(static_cast<std::size_t>(d.entry.FileCount));
  for (std::size_t i = 0; i < out.files.size(); ++i) {
    if (Status s = DecodeFileRecord(d.files.data() + i * kFileRecordSize, out.files[i]); !s) return s;
  }
  return Status::Ok();
}

Status WholeDiskRange(const DiskForEdit& d, int dir_no, WideDisk& w, int& first, int& last) {
  if (Status s = WholeDisk(d, w); !s) return s;
  return WholeRange(w, d.entry.Name, dir_no, first, last);
}

namespace {

}  // namespace

// Follows the rule of DiskForEdit::Range on decoded records. `dirs` includes folder 0, so its size
// is the first number refused.
Status WholeRange(const WideDisk& w, std::string_view disk, int dir_no, int& first, int& last) {
  if (dir_no < 0 || static_cast<std::size_t>(dir_no) >= w.dirs.size()) return NoFolder(disk, dir_no);
  first = dir_no == 0 ? 1 : w.dirs[static_cast<std::size_t>(dir_no) - 1].LastFile + 1;
  last = w.dirs[static_cast<std::size_t>(dir_no)].LastFile;
  return Status::Ok();
}

// d.wide must be set, since it is used without a test; FastWideEdit returns earlier for a disk
// that has none.
Status WideRange(const DiskForEdit& d, int dir_no, int& first, int& last) {
  const WideView& v = d.wide->view;
  if (dir_no < 0 || dir_no >= v.dir_count()) return NoFolder(d.entry.Name, dir_no);
  first = dir_no == 0 ? 1 : v.LastFile(dir_no - 1) + 1;
  last = v.LastFile(dir_no);
  return Status::Ok();
}

// 0 can stand for no match because record numbers start at 1.
int WideFind(const DiskForEdit& d, int first, int last, std::string_view name) {
  for (int i = first; i <= last; ++i) {
    if (d.wide->view.FileName(i) == name) return i;
  }
  return 0;
}

// The counts come from the files just built, so the index entry agrees with them. If the commit
// then fails, d.entry has already changed in memory, so another try needs the disk opened again.
Status CommitWholeDisk(const CatalogStore& store, DiskForEdit& d, const WideDisk& disk) {
  DiskFiles files;
  if (Status s = BuildDiskFiles(disk, files, /*keep_wide=*/true); !s) return s;
  d.entry.DirCount = files.DirCount;
  d.entry.FileCount = files.FileCount;
  d.entry.TotalBytes = files.TotalBytes;
  d.entry.FreeBytes = files.FreeBytes;
  return ReplaceDiskFilesLocked(store, d.entry,
                                {{kFileRecordsFile, {files.file_dat}},
                                 {kDirRecordsFile, {files.dir_dat}},
                                 {kWideFile, {files.wide_dat}}});
}

namespace {

int WholeFind(const WideDisk& w, int first, int last, std::string_view name) {
  for (int i = first; i <= last; ++i) {
    if (w.files[static_cast<std::size_t>(i) - 1].Name == name) return i;
  }
  return 0;
}

// The edited folder itself is included, because its own run has grown or shrunk; folders before it
// end ahead of the change.
void ShiftWhole(WideDisk& w, int from, int delta) {
  for (std::size_t k = static_cast<std::size_t>(from); k < w.dirs.size(); ++k) w.dirs[k].LastFile += delta;
}

// `w` must already hold the edit, unlike the view that EditOfWide starts from.
FileRecordEdit EditOf(const WideDisk& w, std::string_view disk, int dir_no, int record, std::string name) {
  FileRecordEdit out;
  out.FileCount = static_cast<int>(w.files.size());
  for (const DirRecord& r : w.dirs) out.DirEnd.push_back(r.LastFile);
  (void)WholeRange(w, disk, dir_no, out.ShownFirst, out.ShownLast);
  out.Record = record;
  out.Name = std::move(name);
  return out;
}

// What the browser needs after an edit of a wide disk that moved `moved`
// records in folder `dir_no`, from the view of the disk before it.
FileRecordEdit EditOfWide(const DiskForEdit& d, int dir_no, int moved, int first, int last, int record,
                          std::string name) {
  const WideView& v = d.wide->view;
  FileRecordEdit out;
  out.FileCount = v.file_count() + moved;
  // With folder ends 3, 6, 9 and an insert in folder 1, DirEnd becomes 3, 7, 10 and the shown run
  // goes from 4..6 to 4..7.
  for (int n = 0; n < v.dir_count(); ++n) out.DirEnd.push_back(v.LastFile(n) + (n >= dir_no ? moved : 0));
  out.ShownFirst = first;
  out.ShownLast = last + moved;
  out.Record = record;
  out.Name = std::move(name);
  return out;
}

// Put in or taken out straight in the bytes of wide.dat; false when the
// file is not laid out for it (the whole disk is then written).
Status FastWideEdit(const CatalogStore& store, DiskForEdit& d, WideRecordEdit::Kind kind, int dir_no,
                    std::string_view name, bool& done, FileRecordEdit& out) {
  // Ok with `done` still false tells the caller to go on with the whole disk; an error or a
  // finished edit ends the caller's work.
  done = false;
  if (!d.wide) return Status::Ok();
  int first = 0, last = 0;
  if (Status s = WideRange(d, dir_no, first, last); !s) return s;
  // One lookup serves both kinds: an insert must find nothing, a removal must find a record.
  const int held = WideFind(d, first, last, name);
  const bool insert = kind == WideRecordEdit::Kind::Insert;
  if (insert && held) {
    return NameTaken(d.entry.Name, name);
  }
  if (!insert && !held) {
    return NameMissing(d.entry.Name, name);
  }
  // An insert goes to the front of the folder, and `first` is the right number even when the
  // folder is empty.
  const int record = insert ? first : held;
  if (Status s = CommitWideEdit(store, d, {kind, record, dir_no, std::string(name)}, done); !s || !done) return s;
  out = EditOfWide(d, dir_no, insert ? +1 : -1, first, last, record, std::string(name));
  return Status::Ok();
}

Status AddToWholeDisk(const CatalogStore& store, DiskForEdit& d, int dir_no, std::string_view name,
                      FileRecordEdit& out) {
  bool done = false;
  if (Status s = FastWideEdit(store, d, WideRecordEdit::Kind::Insert, dir_no, name, done, out); !s || done) return s;
  WideDisk w;
  int first = 0, last = 0;
  if (Status s = WholeDiskRange(d, dir_no, w, first, last); !s) return s;
  if (WholeFind(w, first, last, name)) {
    return NameTaken(d.entry.Name, name);
  }
  // `first` counts from 1, so for a run of 4..6 the new record goes to index 3 and becomes record
  // 4.
  w.files.insert(w.files.begin() + (first - 1), MakeFileRecord(std::string(name), "", dir_no, 0));
  ShiftWhole(w, dir_no, +1);
  if (Status s = CommitWholeDisk(store, d, w); !s) return s;
  out = EditOf(w, d.entry.Name, dir_no, first, std::string(name));
  return Status::Ok();
}

Status DeleteFromWholeDisk(const CatalogStore& store, DiskForEdit& d, int dir_no, std::string_view name,
                           FileRecordEdit& out) {
  bool done = false;
  if (Status s = FastWideEdit(store, d, WideRecordEdit::Kind::Remove, dir_no, name, done, out); !s || done) return s;
  WideDisk w;
  int first = 0, last = 0;
  if (Status s = WholeDiskRange(d, dir_no, w, first, last); !s) return s;
  const int j = WholeFind(w, first, last, name);
  if (j == 0) {
    return NameMissing(d.entry.Name, name);
  }
  // Has to be read before the erase, which destroys the record. A negative size counts as 0.
  const std::int64_t size = std::max<std::int64_t>(0, w.files[static_cast<std::size_t>(j) - 1].Size);
  w.files.erase(w.files.begin() + (j - 1));
  ShiftWhole(w, dir_no, -1);
  // Tests the room left before adding, because a signed sum past the limit would be undefined
  // behaviour; a sum that does not fit is held at INT64_MAX.
  w.FreeBytes = size > INT64_MAX - w.FreeBytes ? INT64_MAX : w.FreeBytes + size;
  if (Status s = CommitWholeDisk(store, d, w); !s) return s;
  out = EditOf(w, d.entry.Name, dir_no, j, std::string(name));
  return Status::Ok();
}

}  // namespace

Status CheckRecordText(std::string_view text, bool is_name) {
  if (is_name && text.empty()) return Status::Fail(StoreError::BadName, "ファイル名が空です");
  for (char c : text) {
    // The cast matters where plain char is signed: bytes of 0x80 and above, as in Japanese text,
    // would otherwise be negative and be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return Status::Fail(StoreError::BadName,
                          std::string(is_name ? "ファイル名" : "タイトル") + "に制御文字は使えません");
    }
  }
  return Status::Ok();
}

Status AddFileRecord(const CatalogStore& store, std::string_view disk, int dir_no, std::string_view name,
                     FileRecordEdit& out) {
  // Tested before the disk is opened, so a bad name is refused without taking the lock. The
  // overload below repeats the test because it can be called directly.
  if (Status s = CheckRecordText(name, /*is_name=*/true); !s) return s;
  DiskForEdit d;
  if (Status s = OpenDiskForEdit(store, disk, d); !s) return s;
  return AddFileRecord(store, d, dir_no, name, out);
}

Status AddFileRecord(const CatalogStore& store, DiskForEdit& d, int dir_no, std::string_view name,
                     FileRecordEdit& out) {
  if (Status s = CheckRecordText(name, /*is_name=*/true); !s) return s;
  // The record as it will be stored: its name may come back cut or with "?".
  char rec[kFileRecordSize];
  // This comes before the branch for wide disks, so a name that cannot be encoded is refused there
  // too.
  if (Status s = EncodeFileRecord(MakeFileRecord(std::string(name), "", dir_no, 0), rec); !s) {
    return Status::Fail(StoreError::BadName, "ファイル名が長すぎます");
  }
  FileRecord stored;
  (void)DecodeFileRecord(rec, stored);
  if (d.wide) return AddToWholeDisk(store, d, dir_no, name, out);
  int first = 0, last = 0, held = 0;
  if (Status s = d.Range(dir_no, first, last); !s) return s;
  // LastFile is a signed 16-bit field, so a higher record number would not fit in it.
  if (d.entry.FileCount >= kMaxRecordNumber) {
    return Status::Fail(StoreError::Full, d.entry.Name + ": 1 ディスクのファイルは " + std::to_string(kMaxRecordNumber) +
                                              " 件までなので、これ以上追加できません");
  }
  // Success from Find means the name is present, which is the error here. Two long names that
  // differ only past the cut count as the same name.
  if (d.Find(first, last, stored.Name, held)) {
    return NameTaken(d.entry.Name, stored.Name);
  }

  // Records first..FileCount move up one place over the first stale record;
  // stale records after that one stay.
  const int count = d.entry.FileCount;
  const int stale = static_cast<int>(d.files.size() / kFileRecordSize);
  // With FileCount 10, first 4 and 12 records in the file, the pieces are 1..3, the new record,
  // 4..10 and 12. Old stale record 11 is dropped and the file keeps its 12 records. Without stale
  // records the file grows by one.
  std::vector<std::string_view> pieces = {Records(d, 1, first), std::string_view(rec, kFileRecordSize),
                                          Records(d, first, count + 1)};
  // With no stale records the start would lie past the end of the file, and substr throws for
  // that.
  if (stale > count + 1) pieces.push_back(Records(d, count + 2, stale + 1));
  ShiftLastFiles(d.dirs, dir_no, d.entry.DirCount, +1);
  d.entry.FileCount = count + 1;
  return Commit(store, d, std::move(pieces), dir_no, first, stored.Name, out);
}

Status DeleteFileRecord(const CatalogStore& store, std::string_view disk, int dir_no, std::string_view name,
                        FileRecordEdit& out) {
  DiskForEdit d;
  if (Status s = OpenDiskForEdit(store, disk, d); !s) return s;
  return DeleteFileRecord(store, d, dir_no, name, out);
}

Status DeleteFileRecord(const CatalogStore& store, DiskForEdit& d, int dir_no, std::string_view name,
                        FileRecordEdit& out) {
  if (d.wide) return DeleteFromWholeDisk(store, d, dir_no, name, out);
  int first = 0, last = 0, j = 0;
  if (Status s = d.Range(dir_no, first, last); !s) return s;
  if (Status s = d.Find(first, last, name, j); !s) return s;
  FileRecord gone;
  (void)DecodeFileRecord(d.files.data() + At(j), gone);

  // Records j+1..FileCount move down one place; the last one stays behind,
  // and so does every stale record after it.
  const int count = d.entry.FileCount;
  const int stale = static_cast<int>(d.files.size() / kFileRecordSize);
  // With FileCount 10, j 4 and 12 records in the file, the pieces are 1..3, 5..10 and 10..12,
  // again 12 records; old record 10 appears as live record 9 and as the stale copy. If j is the
  // last record, the middle piece is empty and file.dat keeps its bytes, so the counts alone make
  // the difference.
  std::vector<std::string_view> pieces = {Records(d, 1, j), Records(d, j + 1, count + 1), Records(d, count, stale + 1)};
  ShiftLastFiles(d.dirs, gone.DirNo, d.entry.DirCount, -1);
  d.entry.FileCount = count - 1;
  // The file's size is free space again; a negative size (a damaged record)
  // frees nothing.
  const std::int64_t free = d.entry.FreeBytes + std::max<std::int64_t>(0, gone.Size);
  // The sum was made in 64 bits, so it does not wrap at 32 bits before it is limited here.
  d.entry.FreeBytes = std::min<std::int64_t>(free, INT32_MAX);
  return Commit(store, d, std::move(pieces), dir_no, j, gone.Name, out);
}

}  // namespace vu::catalog
