// Adding a file record to one directory of a disk by hand, and deleting one:
// the disk browser's pop-up commands "追加" and "削除", and `zumora add-file`
// and `zumora remove-file`. The title editor (browse/file_titles.h) is built
// on the same pieces.
//
// Each edit holds the writers' lock from its first read to its last write:
// it reads the index entry, dir.dat and file.dat afresh, refuses a disk that
// CheckDisk does not pass, moves records as raw bytes (a field it does not
// change keeps its bytes) and commits the new files with the changed index
// entry through ReplaceDiskFilesLocked, so a crash at any step leaves the
// disk as it was before the edit or as it is after it. A failed edit changes
// nothing. Nothing here prints.
#pragma once

#include "catalog/catalog_lock.h"
#include "catalog/catalog_store.h"
#include "catalog/records.h"
#include "catalog/status.h"
#include "catalog/wide_disk.h"
#include "platform/fs/mapped_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

// A disk opened under the writers' lock, after CheckDisk passed: what an
// edit of its records starts from. The lock goes with the object. file.dat
// is mapped, not read: a title reads a few records of it, and an edit
// writes the new file from its parts.
struct DiskForEdit {
  CatalogLock lock;
  DiskEntry entry;
  fs::MappedFile files;  // file.dat, stale records beyond FileCount included
  std::string dirs;      // dir.dat, DirCount + 1 records
  std::shared_ptr<const OpenedWide> wide;  // wide.dat, null for a disk that is not wide

  // The file records of directory `dir_no`, first..last (empty when
  // last == first - 1); NotFound for a number the disk does not have.
  Status Range(int dir_no, int& first, int& last) const;
  // The first record of first..last whose name (as the records store it)
  // equals `name`; NotFound when none does. Only the names are decoded.
  Status Find(int first, int last, std::string_view name, int& record) const;
};

// Takes the lock (finishing what a dead writer left), then reads the disk.
// Damaged, with the first problem found, when CheckDisk does not pass or
// the disk's wide.dat is damaged or missing.
Status OpenDiskForEdit(const CatalogStore& store, std::string_view disk, DiskForEdit& out);

// An edit of a whole disk in memory: a wide disk's wide.dat, or the record
// files of one an edit makes wide. WholeDisk gives it; CommitWholeDisk
// writes it again as wide.dat, its legacy view and the index's counts in
// one change through the journal.
Status WholeDisk(const DiskForEdit& d, WideDisk& out);
Status CommitWholeDisk(const CatalogStore& store, DiskForEdit& d, const WideDisk& disk);
// The records first..last of folder `dir_no` of a whole disk; NotFound for
// a folder it does not have. WholeDiskRange gives the whole disk with them.
Status WholeRange(const WideDisk& w, std::string_view disk, int dir_no, int& first, int& last);
Status WholeDiskRange(const DiskForEdit& d, int dir_no, WideDisk& w, int& first, int& last);
// The same for a wide disk straight from its wide.dat, and the first
// record of first..last named `name` there (0 for none).
Status WideRange(const DiskForEdit& d, int dir_no, int& first, int& last);
int WideFind(const DiskForEdit& d, int first, int last, std::string_view name);

// BadName for a text no record should hold: control characters (they would
// break the lines of every listing), and for a name also the empty text.
Status CheckRecordText(std::string_view text, bool is_name);

// What the browser needs to follow an edit without reading the disk again.
struct FileRecordEdit {
  int FileCount = 0;        // the disk's FileCount after the edit
  std::vector<int> DirEnd;  // LastFile of directories 0..DirCount after the edit
  int ShownFirst = 1;       // the edited directory's records after the edit
  int ShownLast = 0;
  int Record = 0;           // the record added, or the number the removed one had
  std::string Name;         // the name as stored: cut at 150 bytes, "?" for what code page 932 lacks
};

// Inserts a record named `name` at the front of directory `dir_no`: no
// title, a blank date, size 0, DirNo `dir_no`. Every LastFile from that
// directory on grows by one and FileCount by one. Refused with Exists when
// the directory holds the name already, and on a disk that is not wide with
// Full at 32,767 records. A wide disk keeps the name whole.
Status AddFileRecord(const CatalogStore& store, std::string_view disk, int dir_no, std::string_view name,
                     FileRecordEdit& out);
// The same on a disk the caller opened for the edit, which the edit uses up.
Status AddFileRecord(const CatalogStore& store, DiskForEdit& d, int dir_no, std::string_view name,
                     FileRecordEdit& out);

// Removes the first record named `name` of directory `dir_no`: the records
// after it move down one place and the last one stays behind as a stale
// copy beyond FileCount. Every LastFile from that directory on shrinks by
// one, FileCount by one, and the file's size is added to FreeBytes (at most
// 2,147,483,647 in the index; a wide disk keeps the whole sum in wide.dat).
// NotFound when the directory holds no such name.
Status DeleteFileRecord(const CatalogStore& store, std::string_view disk, int dir_no, std::string_view name,
                        FileRecordEdit& out);
// The same on a disk the caller opened for the edit, which the edit uses up.
Status DeleteFileRecord(const CatalogStore& store, DiskForEdit& d, int dir_no, std::string_view name,
                        FileRecordEdit& out);

}  // namespace vu::catalog
