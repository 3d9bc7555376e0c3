// Readers and writers that keep one record file open for a whole run: the
// scan and the imports write thousands of records in a row, the browser lists
// a directory, the searches read every record of a disk.
//
// Readers read large blocks and decode one record at a time, so a sequential
// pass costs one system call per block. They never read past the file: a
// record number beyond its last whole record is an error (Damaged), as is a
// record whose lengths are impossible. Readers can also be opened over bytes
// in memory (tests and fuzzing).
//
// Opened on a disk of the catalog, both readers go through OpenWideDisk: a
// wide disk is read whole from its wide.dat, with the same record numbers,
// and a disk whose wide.dat is damaged or missing does not open.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/records.h"
#include "catalog/status.h"
#include "catalog/wide_disk.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

namespace detail {
class RecordIo;
}

// Whole: the disk as every reader sees it, wide.dat for a wide disk.
// AsStored: file.dat and dir.dat themselves, for a look at the bytes.
enum class Records { Whole, AsStored };

class FileRecordReader {
 public:
  FileRecordReader();
  ~FileRecordReader();
  FileRecordReader(FileRecordReader&&) noexcept;
  FileRecordReader& operator=(FileRecordReader&&) noexcept;

  Status Open(const CatalogStore& store, std::string_view disk, Records which = Records::Whole);
  // Records in `bytes`, which must stay as they are while the reader is used.
  Status OpenBytes(std::string_view bytes);
  // The records of a wide disk already opened (OpenWideDisk, WideDiskCheck).
  void OpenWide(std::shared_ptr<const OpenedWide> wide, std::string_view disk);

  // Whole records in the file; every file of a wide disk.
  int count() const;
  // wide.dat's records, null for a disk that is not wide.
  const WideView* wide() const { return wide_ ? &wide_->view : nullptr; }
  // Record n, 1 <= n <= count().
  Status Read(int n, FileRecord& out);
  // Its numbers alone, without decoding its texts.
  Status ReadNumbers(int n, FileRecordNumbers& out);
  // Its kFileRecordSize bytes, valid until the next call, for a reader that
  // decodes only the fields it tests; refused for a wide disk (wide()).
  Status ReadBytes(int n, const char*& out);

 private:
  Status CheckWide(int n) const;
  Status ReadOutsideBlock(int n, FileRecord& out);

  std::unique_ptr<detail::RecordIo> io_;
  std::shared_ptr<const OpenedWide> wide_;
  std::string where_;
};

// Reads all of dir.dat at once (at most its first 2001 records, the most
// directories the file holds; every folder of a wide disk) and answers the questions that need several records: a directory's path
// and the range of its file records.
class DirRecordReader {
 public:
  Status Open(const CatalogStore& store, std::string_view disk, Records which = Records::Whole);
  bool wide() const { return wide_; }
  Status OpenBytes(std::string_view bytes);
  // The folders of a disk opened already (an edit's, under the lock):
  // wide.dat's when `wide` is set, else dir.dat's `dir_dat`.
  Status OpenFrom(std::string_view disk, const OpenedWide* wide, std::string_view dir_dat);
  // The folders of a wide disk already opened.
  void OpenWide(const OpenedWide& wide, std::string_view disk);

  int count() const { return static_cast<int>(records_.size()); }
  // Record n (directory n-1), 1 <= n <= count().
  Status Read(int n, DirRecord& out) const;

  // "\" for the root, "\DOS\BIN\" for BIN under DOS. Fails for a number out
  // of range, a parent out of range, and a parent chain that does not reach
  // the root within count() steps (a cycle).
  Status DirectoryPath(int dir_no, std::string& out) const;

  // The file records of directory `dir_no`: first..last (empty when
  // last == first - 1). Fails when LastFile goes down from the directory
  // before or passes `file_count`.
  Status FileRange(int dir_no, int file_count, int& first, int& last) const;

 private:
  Status Record(int dir_no, const DirRecord*& out) const;

  std::vector<DirRecord> records_;
  std::vector<std::string> errors_;  // per record; empty when it decoded
  std::string where_;
  bool wide_ = false;
};

// Writes records by number. Consecutive records are gathered and written in
// blocks; Close (or a write out of sequence) flushes them. The first failure
// sticks: later calls return it, and Close reports it.
class RecordWriter {
 public:
  enum class Mode { Create, Update };  // Create truncates; Update keeps what is there

  RecordWriter();
  ~RecordWriter();  // closes, dropping any error: call Close to see it
  RecordWriter(RecordWriter&&) noexcept;
  RecordWriter& operator=(RecordWriter&&) noexcept;

  Status OpenFile(const CatalogStore& store, std::string_view disk, Mode mode);
  Status OpenDir(const CatalogStore& store, std::string_view disk, Mode mode);

  Status Write(int n, const FileRecord& r);
  // A file record encoded already (EncodeFileRecord and its kin).
  Status WriteFileBytes(int n, const char bytes[kFileRecordSize]);
  Status Write(int n, const DirRecord& r);
  Status Close();

 private:
  Status Open(const CatalogStore& store, std::string_view disk, const char* file, std::size_t size, Mode mode);
  Status Put(int n, const char* bytes);
  Status Flush();

  int fd_ = -1;
  std::size_t size_ = 0;
  std::string where_;
  std::string pending_;
  int pending_first_ = 0;
  Status error_;
};

}  // namespace vu::catalog
