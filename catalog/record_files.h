// Readers and writers that keep one record file open for a whole run: the
// scan and the imports write thousands of records in a row, the browser lists
// a directory, the searches read every record of a disk.
//
// Readers read large blocks and decode one record at a time, so a sequential
// pass costs one system call per block. They never read past the file: a
// record number beyond its last whole record is an error (Damaged), as is a
// record whose lengths are impossible. Readers can also be opened over bytes
// in memory (tests and fuzzing).
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

namespace detail {
class RecordIo;
}

class FileRecordReader {
 public:
  FileRecordReader();
  ~FileRecordReader();
  FileRecordReader(FileRecordReader&&) noexcept;
  FileRecordReader& operator=(FileRecordReader&&) noexcept;

  Status Open(const CatalogStore& store, std::string_view disk);
  // Records in `bytes`, which must stay as they are while the reader is used.
  Status OpenBytes(std::string_view bytes);

  // Whole records in the file.
  int count() const;
  // Record n, 1 <= n <= count().
  Status Read(int n, FileRecord& out);
  // Its numbers alone, without decoding its texts.
  Status ReadNumbers(int n, FileRecordNumbers& out);
  // Its kFileRecordSize bytes, valid until the next call, for a reader that
  // decodes only the fields it tests.
  Status ReadBytes(int n, const char*& out);

 private:
  std::unique_ptr<detail::RecordIo> io_;
  std::string where_;
};

// Reads all of dir.dat at once (at most its first 2001 records, the most
// directories a disk holds)
// and answers the questions that need several records: a directory's path
// and the range of its file records.
class DirRecordReader {
 public:
  Status Open(const CatalogStore& store, std::string_view disk);
  Status OpenBytes(std::string_view bytes);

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
