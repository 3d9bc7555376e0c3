// CatalogStore: the catalog's files in the data directory and the operations
// every catalog window and the `zumora` command go through.
//
//   filebase.dat          the index, one DiskEntry per disk (records.h)
//   <disk>/file.dat       the disk's file records
//   <disk>/dir.dat        the disk's directory records
//   kankyo.dat, kankyo5.dat  mask lists, only created here
//
// The store keeps no state between calls; each call opens what it needs and
// closes it. Long runs over one record file use the reader and writer
// objects of record_files.h instead. Every operation returns a Status and
// never prints.
//
// A disk name comes from the index, which may have been made on another
// machine or damaged. Every path to a disk folder goes through
// CheckDiskName, so a name can never reach a folder outside the data
// directory.
#pragma once

#include "catalog/records.h"
#include "catalog/status.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

inline constexpr const char* kIndexFile = "filebase.dat";
inline constexpr const char* kIndexTempFile = "56789123.tmp";
// The temporary file through which the mask lists' writers save a mode or
// an added pattern (a removal goes through kIndexTempFile).
inline constexpr const char* kMaskTempFile = "12345678.tmp";
inline constexpr const char* kFileRecordsFile = "file.dat";
inline constexpr const char* kDirRecordsFile = "dir.dat";

// BadName unless `name` is one folder name: not empty, not "." or "..",
// without "/" and without NUL.
Status CheckDiskName(std::string_view name);

// The failure of `what` on the catalog file `where` (`err` an errno value or
// a NotAFile of platform/fs/regular_file.h, named in the text): NotFound for
// a missing file, else Io.
Status FileFailure(const std::string& where, const char* what, int err);

// The whole of a regular file of the catalog; NotFound when it is not
// there, Io naming what stands there when it is not a regular file. `where` names it in the error text.
Status ReadCatalogFile(const std::string& path, const std::string& where, std::string& out);

class CatalogStore {
 public:
  // `data_dir` is the folder that holds the catalog ("." for the working
  // directory).
  explicit CatalogStore(std::string data_dir);

  const std::string& data_dir() const { return data_dir_; }
  std::string PathOf(std::string_view file) const;
  // The path of a file in a disk's folder, after CheckDiskName.
  Status DiskFilePath(std::string_view disk, std::string_view file, std::string& path) const;

  // Creates filebase.dat, kankyo.dat and kankyo5.dat empty where missing.
  Status EnsureCatalogFiles() const;

  // Every entry of the index in file order; NotFound when there is no index.
  Status ReadDiskEntries(std::vector<DiskEntry>& out) const;

  // The first entry whose Name equals `name` exactly; NotFound when none.
  Status FindDiskEntry(std::string_view name, DiskEntry& out) const;

  // Writes the entry's seven lines at the end of the index, creating it when
  // missing. A damaged index is left alone (Damaged). If the index does not
  // end cleanly after its last entry (no final line end, or empty lines),
  // it is replaced whole as RewriteIndex does, so the new entry can never
  // merge with what is there. A failed write cuts the file back to its old
  // length.
  Status AppendDiskEntry(const DiskEntry& entry) const;

  // For each entry, in order: the entry unchanged, a changed entry, or
  // nullopt to drop it.
  using IndexChange = std::function<std::optional<DiskEntry>(const DiskEntry&)>;

  // Rewrites the index through "56789123.tmp": the temporary file is created
  // empty, filled, flushed to the disk and renamed over filebase.dat, so
  // there is always a whole index and a temporary file left by an
  // interrupted run never adds its entries. Unchanged entries keep their
  // bytes. Nothing is written when the index is missing or damaged.
  Status RewriteIndex(const IndexChange& change) const;

  // The genres of the index in order of first appearance, each once, never
  // an empty one.
  Status DistinctGenres(std::vector<std::string>& out) const;

  // Record n (from 1) of a disk's file.dat or dir.dat, one open per call.
  // Writing creates the file when the disk's folder exists.
  Status ReadFileRecord(std::string_view disk, int n, FileRecord& out) const;
  Status WriteFileRecord(std::string_view disk, int n, const FileRecord& r) const;
  Status ReadDirRecord(std::string_view disk, int n, DirRecord& out) const;
  Status WriteDirRecord(std::string_view disk, int n, const DirRecord& r) const;

  // The catalog path ("\", "\DOS\BIN\") of directory `dir_no` of a disk.
  Status DirectoryPath(std::string_view disk, int dir_no, std::string& out) const;

  // Deletes every file in the disk's folder, then the folder. A folder that
  // holds a folder is left untouched (Io).
  Status RemoveDiskFolder(std::string_view disk) const;

 private:
  Status ReadIndexBytes(std::string& bytes) const;
  Status ReplaceIndex(const std::string& content) const;

  std::string data_dir_;
};

}  // namespace vu::catalog
