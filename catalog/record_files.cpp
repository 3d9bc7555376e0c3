/*
 * Reads and writes the numbered fixed-size file and directory records of a catalog disk. File
 * records are fetched on demand through a block buffer, while directory records are all decoded
 * when opened, since paths and file ranges need their neighbours. For whole records both readers
 * first ask OpenWideDisk for a wide form and fall back to the .dat file when there is none. Record
 * numbers start at 1 and directory numbers at 0, so directory d is record d + 1. The writer
 * gathers consecutive records into one run, so its failures may surface in a later call, at the
 * latest in Close.
 */
#include "catalog/record_files.h"

#include "catalog/store_ops.h"
#include "platform/fs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vu::catalog {

namespace {

Status IoError(const std::string& where, const char* what, int err) { return FileFailure(where, what, err); }

Status Damaged(std::string text) { return Status::Fail(StoreError::Damaged, std::move(text)); }

// A record whose decoding failed, named by its file and number.
Status RecordDamaged(const std::string& where, int n, const Status& s) {
  return Damaged(where + " の " + std::to_string(n) + " 件目: " + s.error);
}

}  // namespace

namespace detail {

// Reads fixed-size records through a block buffer from a file, or straight
// from bytes the caller keeps while the reader is used.
class RecordIo {
 public:
  // Records fetched by one read. A pass over 600 records reads three blocks, starting at records
  // 1, 257 and 513, the last holding 88.
  static constexpr std::size_t kBlockRecords = 256;

  RecordIo(std::size_t record_size) : size_(record_size) {}
  ~RecordIo() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The count is fixed here from the file's size. A tail shorter than one record is not counted,
  // and the count is capped so that it fits an int.
  Status OpenFile(const std::string& path, const std::string& where) {
    int err = 0;
    fd_ = fs::OpenRegularFile(path, O_RDONLY, err);
    if (fd_ < 0) return IoError(where, "開けません", err);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return IoError(where, "大きさが読めません", errno);
    std::uint64_t n = static_cast<std::uint64_t>(st.st_size) / size_;
    count_ = n > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
    return Status::Ok();
  }

  // The whole input becomes the block in hand, with no descriptor and no copy. Every number up to
  // count_ is then found by InBlock, so a miss means the number is out of range.
  void OpenBytes(std::string_view bytes) {
    window_ = bytes.data();
    count_ = static_cast<int>(std::min<std::size_t>(bytes.size() / size_, INT32_MAX));
    buf_first_ = 1;
    buf_count_ = count_;
  }

  int count() const { return count_; }

  // The bytes of record n (1 <= n <= count()), valid until the next call.
  // A record of the block in hand costs a comparison; the block is read
  // apart, so that this stays short enough to be inlined into the readers.
  Status Get(int n, const char*& out, const std::string& where) {
    if (const char* at = InBlock(n)) {
      out = at;
      return Status::Ok();
    }
    return Fill(n, out, where);
  }

  // Record n when it is in the block in hand, else null.
  const char* InBlock(int n) const {
    // One unsigned comparison checks both ends of the block. With buf_first_ 257 and n 256 the
    // subtraction wraps to the largest unsigned value, which is not below buf_count_. A buf_count_
    // of 0 makes every number miss, so window_ is not touched before a block is there.
    const unsigned k = static_cast<unsigned>(n) - static_cast<unsigned>(buf_first_);
    return k < static_cast<unsigned>(buf_count_) ? window_ + static_cast<std::size_t>(k) * size_ : nullptr;
  }

 private:
  // Replaces the block in hand with one that starts at record n itself, not at a multiple of the
  // block size. Pointers given out earlier go stale here, as buf_ is resized and overwritten.
  [[gnu::noinline]] Status Fill(int n, const char*& out, const std::string& where) {
    if (n < 1 || n > count_) {
      return Damaged(where + ": " + std::to_string(n) + " 件目がありません (ファイルには " +
                     std::to_string(count_) + " 件分しかありません)");
    }
    if (fd_ < 0) return Damaged(where + ": 読めません");
    // The last block is cut at the end of the counted records: with 400 records and n 300, it asks
    // for 101.
    int want = std::min<int>(kBlockRecords, count_ - n + 1);
    buf_.resize(static_cast<std::size_t>(want) * size_);
    std::size_t got = 0;
    const off_t base = static_cast<off_t>(n - 1) * static_cast<off_t>(size_);
    while (got < buf_.size()) {
      // pread may return less than was asked for, so reading goes on at the offset already reached
      // until the block is full.
      ssize_t r = ::pread(fd_, buf_.data() + got, buf_.size() - got, base + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        // buf_ has already been overwritten while buf_first_ still names the old block, so the
        // block must be dropped or InBlock would serve wrong bytes.
        buf_count_ = 0;
        return IoError(where, "読めません", errno);
      }
      if (r == 0) break;  // the file shrank since it was opened
      got += static_cast<std::size_t>(r);
    }
    window_ = buf_.data();
    buf_first_ = n;
    // Rounds down, so a record that was read in part is not offered.
    buf_count_ = static_cast<int>(got / size_);
    if (buf_count_ == 0) {
      return Damaged(where + ": " + std::to_string(n) + " 件目がありません (ファイルが短くなりました)");
    }
    out = window_;
    return Status::Ok();
  }

  std::size_t size_;
  int fd_ = -1;
  // Whole records at the time of opening; the file may hold fewer by the time a block is read.
  int count_ = 0;
  std::string buf_;               // the block read from the file
  const char* window_ = nullptr;  // records buf_first_.. : in buf_ or the caller's bytes
  int buf_first_ = 0;
  int buf_count_ = 0;
};

}  // namespace detail

// ---- FileRecordReader ----

FileRecordReader::FileRecordReader() = default;
FileRecordReader::~FileRecordReader() = default;
FileRecordReader::FileRecordReader(FileRecordReader&&) noexcept = default;
FileRecordReader& FileRecordReader::operator=(FileRecordReader&&) noexcept = default;

// Drops what was open before, so after a failure the reader is closed and count() is 0. Without
// Records::Whole the wide form is not looked for, and file.dat is read even where a wide form
// exists.
Status FileRecordReader::Open(const CatalogStore& store, std::string_view disk, Records which) {
  io_.reset();
  wide_.reset();
  where_ = std::string(disk) + "/" + kWideFile;
  if (which == Records::Whole) {
    std::shared_ptr<const OpenedWide> wide;
    if (Status s = OpenWideDisk(store, disk, wide); !s) return s;
    if (wide) {
      OpenWide(std::move(wide), disk);
      return Status::Ok();
    }
  }
  std::string path;
  if (Status s = store.DiskFilePath(disk, kFileRecordsFile, path); !s) return s;
  where_ = std::string(disk) + "/" + kFileRecordsFile;
  auto io = std::make_unique<detail::RecordIo>(kFileRecordSize);
  if (Status s = io->OpenFile(path, where_); !s) return s;
  // Handed over after the open has succeeded, so that a set io_ means a readable source.
  io_ = std::move(io);
  return Status::Ok();
}

// Shares ownership of the opened wide form, which keeps its view alive as long as this reader uses
// it.
void FileRecordReader::OpenWide(std::shared_ptr<const OpenedWide> wide, std::string_view disk) {
  io_.reset();
  wide_ = std::move(wide);
  where_ = std::string(disk) + "/" + kWideFile;
}

// The bytes are not copied: the caller must keep them unchanged until the reader is reopened or
// gone.
Status FileRecordReader::OpenBytes(std::string_view bytes) {
  wide_.reset();
  where_ = kFileRecordsFile;
  io_ = std::make_unique<detail::RecordIo>(kFileRecordSize);
  io_->OpenBytes(bytes);
  return Status::Ok();
}

int FileRecordReader::count() const {
  if (wide_) return wide_->view.file_count();
  return io_ ? io_->count() : 0;
}

// Needs wide_ to be set. The view is asked for a record after this check has passed.
Status FileRecordReader::CheckWide(int n) const {
  if (n < 1 || n > wide_->view.file_count()) {
    return Damaged(where_ + ": " + std::to_string(n) + " 件目がありません (" +
                   std::to_string(wide_->view.file_count()) + " 件です)");
  }
  return Status::Ok();
}

// The fast path for a record already in the block. Everything else, including the wide form, an
// unopened reader, a number out of range and the first record of the next block, goes to
// ReadOutsideBlock, which sorts out the cases.
Status FileRecordReader::Read(int n, FileRecord& out) {
  // Most reads are of the block in hand, in a pass over a whole disk.
  const char* bytes = io_ && !wide_ ? io_->InBlock(n) : nullptr;
  if (bytes == nullptr) [[unlikely]] return ReadOutsideBlock(n, out);
  if (Status s = DecodeFileRecord(bytes, out); !s) [[unlikely]] return RecordDamaged(where_, n, s);
  return Status::Ok();
}

Status FileRecordReader::ReadOutsideBlock(int n, FileRecord& out) {
  if (wide_) {
    if (Status s = CheckWide(n); !s) return s;
    out = wide_->view.File(n);
    return Status::Ok();
  }
  if (!io_) return Status::Fail(StoreError::Io, "file.dat が開かれていません");
  const char* bytes = nullptr;
  if (Status s = io_->Get(n, bytes, where_); !s) return s;
  if (Status s = DecodeFileRecord(bytes, out); !s) return RecordDamaged(where_, n, s);
  return Status::Ok();
}

// Hands out the raw record without decoding or checking it; the pointer holds until the next read.
// The wide form has no such records to point at, so it is refused here.
Status FileRecordReader::ReadBytes(int n, const char*& out) {
  if (wide_) return Status::Fail(StoreError::Io, where_ + ": file.dat のレコードでは読めません");
  if (!io_) return Status::Fail(StoreError::Io, "file.dat が開かれていません");
  return io_->Get(n, out, where_);
}

// Gives the name and title lengths, directory number and size without building a FileRecord. From
// the wide form the lengths are taken from the view's fields, from file.dat by
// DecodeFileRecordNumbers.
Status FileRecordReader::ReadNumbers(int n, FileRecordNumbers& out) {
  if (wide_) {
    if (Status s = CheckWide(n); !s) return s;
    const WideView& v = wide_->view;
    out = {static_cast<int>(v.FileName(n).size()), static_cast<int>(v.FileTitle(n).size()), v.DirNo(n), v.Size(n)};
    return Status::Ok();
  }
  if (!io_) return Status::Fail(StoreError::Io, "file.dat が開かれていません");
  const char* bytes = nullptr;
  if (Status s = io_->Get(n, bytes, where_); !s) return s;
  if (Status s = DecodeFileRecordNumbers(bytes, out); !s) return RecordDamaged(where_, n, s);
  return Status::Ok();
}

// ---- DirRecordReader ----

Status DirRecordReader::Open(const CatalogStore& store, std::string_view disk, Records which) {
  records_.clear();
  errors_.clear();
  wide_ = false;
  std::string path;
  if (Status s = store.DiskFilePath(disk, kDirRecordsFile, path); !s) return s;
  std::shared_ptr<const OpenedWide> wide;
  if (which == Records::Whole) {
    if (Status s = OpenWideDisk(store, disk, wide); !s) return s;
  }
  if (wide) {
    OpenWide(*wide, disk);
    return Status::Ok();
  }
  std::string where = std::string(disk) + "/" + kDirRecordsFile;
  detail::RecordIo io(kDirRecordSize);
  if (Status s = io.OpenFile(path, where); !s) return s;
  // Records past the format's 2001 directories can never be reached, and
  // holding no more keeps every walk over a damaged file short.
  int n = std::min(io.count(), kMaxDirRecords);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(n) * kDirRecordSize);
  for (int i = 1; i <= n; ++i) {
    const char* rec = nullptr;
    if (Status s = io.Get(i, rec, where); !s) return s;
    bytes.append(rec, kDirRecordSize);
  }
  Status s = OpenBytes(bytes);
  // OpenBytes has set where_ to the bare file name; the disk is put back in front for later
  // messages. The local bytes may go, since the records are decoded by now.
  where_ = where;
  return s;
}

// Opens from what the caller has already loaded: the wide form when there is one, otherwise the
// bytes of dir.dat. Neither is held on to after the call.
Status DirRecordReader::OpenFrom(std::string_view disk, const OpenedWide* wide, std::string_view dir_dat) {
  if (!wide) {
    Status s = OpenBytes(dir_dat);
    where_ = std::string(disk) + "/" + kDirRecordsFile;
    return s;
  }
  OpenWide(*wide, disk);
  return Status::Ok();
}

void DirRecordReader::OpenWide(const OpenedWide& wide, std::string_view disk) {
  wide_ = true;
  where_ = std::string(disk) + "/" + kWideFile;
  records_.clear();
  records_.reserve(static_cast<std::size_t>(wide.view.dir_count()));
  for (int n = 0; n < wide.view.dir_count(); ++n) records_.push_back(wide.view.Dir(n));
  // errors_ runs parallel to records_, and Record looks into it for either source, so it needs an
  // entry for each directory even though none failed here.
  errors_.assign(records_.size(), std::string());
}

// A record that cannot be decoded does not fail the open. Its message is kept in errors_ and comes
// up when Record is asked for that directory, so the rest of the disk stays readable.
Status DirRecordReader::OpenBytes(std::string_view bytes) {
  where_ = kDirRecordsFile;
  wide_ = false;
  std::size_t n = std::min<std::size_t>(bytes.size() / kDirRecordSize, kMaxDirRecords);
  records_.assign(n, DirRecord{});
  errors_.assign(n, std::string());
  for (std::size_t i = 0; i < n; ++i) {
    Status s = DecodeDirRecord(bytes.data() + i * kDirRecordSize, records_[i]);
    if (!s) errors_[i] = s.error;
  }
  return Status::Ok();
}

// Takes the directory number, counted from 0, while messages name the record counted from 1. The
// pointer leads into records_ and holds until the reader is opened again.
Status DirRecordReader::Record(int dir_no, const DirRecord*& out) const {
  if (dir_no < 0 || dir_no >= count()) {
    if (count() == 0) return Damaged(where_ + " にレコードがありません");
    return Damaged(where_ + ": ディレクトリ番号 " + std::to_string(dir_no) + " が範囲外です (0〜" +
                   std::to_string(count() - 1) + ")");
  }
  if (!errors_[dir_no].empty()) {
    return Damaged(where_ + " の " + std::to_string(dir_no + 1) + " 件目: " + errors_[dir_no]);
  }
  out = &records_[dir_no];
  return Status::Ok();
}

// Takes the record number, counted from 1, and gives a copy: record 1 is directory 0.
Status DirRecordReader::Read(int n, DirRecord& out) const {
  const DirRecord* r = nullptr;
  if (n < 1 || n > count()) {
    return Damaged(where_ + ": " + std::to_string(n) + " 件目がありません (ファイルには " +
                   std::to_string(count()) + " 件分しかありません)");
  }
  if (Status s = Record(n - 1, r); !s) return s;
  out = *r;
  return Status::Ok();
}

// Climbs from the directory to the root by Parent, putting each name in front. For B inside A
// inside the root, path grows from "B\" to "A\B\" and the result is "\A\B\"; the root gives "\".
// The root's own record is not looked at, and out stays empty on failure.
Status DirRecordReader::DirectoryPath(int dir_no, std::string& out) const {
  out.clear();
  if (dir_no < 0 || dir_no >= count()) {
    const DirRecord* unused = nullptr;
    // Called for its error message: the number is known to be out of range.
    return Record(dir_no, unused);
  }
  std::string path;
  int d = dir_no;
  for (int steps = 0; d != 0; ++steps) {
    // A climb without repeats passes at most count() - 1 directories before the root, so reaching
    // count() steps proves a cycle.
    if (steps >= count()) {
      return Damaged(where_ + ": ディレクトリ " + std::to_string(dir_no) +
                     " から親をたどってもルートに着きません (Parent が循環しています)");
    }
    const DirRecord* r = nullptr;
    if (Status s = Record(d, r); !s) return s;
    path.insert(0, r->Name + "\\");
    // Checked here, before the next step, so that the message blames the record holding the bad
    // Parent and not the directory it points to.
    if (r->Parent < 0 || r->Parent >= count()) {
      return Damaged(where_ + " の " + std::to_string(d + 1) + " 件目: Parent (" + std::to_string(r->Parent) +
                     ") が範囲外です");
    }
    d = r->Parent;
  }
  out = "\\" + path;
  return Status::Ok();
}

// LastFile is a running total: a directory's files start right after the previous directory's
// LastFile. With LastFile values 3, 3 and 7, directory 0 has files 1 to 3, directory 1 gets first
// 4 and last 3, which means empty, and directory 2 has files 4 to 7.
Status DirRecordReader::FileRange(int dir_no, int file_count, int& first, int& last) const {
  const DirRecord* r = nullptr;
  if (Status s = Record(dir_no, r); !s) return s;
  int before = 0;
  if (dir_no > 0) {
    const DirRecord* prev = nullptr;
    if (Status s = Record(dir_no - 1, prev); !s) return s;
    before = prev->LastFile;
  }
  const std::string rec = where_ + " の " + std::to_string(dir_no + 1) + " 件目: ";
  if (before < 0) return Damaged(rec + "前のディレクトリの LastFile が負の値です");
  if (r->LastFile < before) {
    return Damaged(rec + "LastFile (" + std::to_string(r->LastFile) + ") が前のディレクトリの LastFile (" +
                   std::to_string(before) + ") より小さくなっています");
  }
  if (r->LastFile > file_count) {
    return Damaged(rec + "LastFile (" + std::to_string(r->LastFile) + ") がファイル数 (" +
                   std::to_string(file_count) + ") を超えています");
  }
  first = before + 1;
  last = r->LastFile;
  return Status::Ok();
}

// ---- RecordWriter ----

RecordWriter::RecordWriter() = default;
// A destructor cannot report a failed flush, so a caller that must know whether the records were
// written calls Close itself.
RecordWriter::~RecordWriter() { (void)Close(); }

RecordWriter::RecordWriter(RecordWriter&& o) noexcept { *this = std::move(o); }

// Finishes this writer's own file first, then takes over the other's descriptor and unwritten run.
// The source's fd_ is set to -1 so that its Close does not close the descriptor now owned here.
RecordWriter& RecordWriter::operator=(RecordWriter&& o) noexcept {
  if (this != &o) {
    (void)Close();
    fd_ = o.fd_;
    size_ = o.size_;
    where_ = std::move(o.where_);
    pending_ = std::move(o.pending_);
    pending_first_ = o.pending_first_;
    error_ = std::move(o.error_);
    o.fd_ = -1;
    o.pending_.clear();
  }
  return *this;
}

Status RecordWriter::OpenFile(const CatalogStore& store, std::string_view disk, Mode mode) {
  return Open(store, disk, kFileRecordsFile, kFileRecordSize, mode);
}

Status RecordWriter::OpenDir(const CatalogStore& store, std::string_view disk, Mode mode) {
  return Open(store, disk, kDirRecordsFile, kDirRecordSize, mode);
}

Status RecordWriter::Open(const CatalogStore& store, std::string_view disk, const char* file,
                          std::size_t size, Mode mode) {
  (void)Close();
  // Close may have left the last file's failure in error_, which would make Put refuse every
  // record of the new one.
  error_ = Status::Ok();
  std::string path;
  if (Status s = store.DiskFilePath(disk, file, path); !s) return s;
  where_ = std::string(disk) + "/" + file;
  // Without Mode::Create the existing records stay, and a write replaces just the record of its
  // number.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (mode == Mode::Create ? O_TRUNC : 0);  // never through a link
  int err = 0;
  fd_ = fs::OpenRegularFile(path, flags, err);
  if (fd_ < 0) return IoError(where_, "書き込み用に開けません", err);
  size_ = size;
  return Status::Ok();
}

Status RecordWriter::Write(int n, const FileRecord& r) {
  // size_ tells which file the writer was opened for. A record of the other kind would break the
  // layout, where record n starts at (n - 1) * size_.
  if (size_ != kFileRecordSize) return Status::Fail(StoreError::Io, where_ + ": file.dat 用に開かれていません");
  char bytes[kFileRecordSize];
  // A record that cannot be encoded is refused without setting error_, so the writer can still
  // take others.
  if (Status s = EncodeFileRecord(r, bytes); !s) return Damaged(where_ + " の " + std::to_string(n) + " 件目: " + s.error);
  return Put(n, bytes);
}

Status RecordWriter::WriteFileBytes(int n, const char bytes[kFileRecordSize]) {
  if (size_ != kFileRecordSize) return Status::Fail(StoreError::Io, where_ + ": file.dat 用に開かれていません");
  return Put(n, bytes);
}

Status RecordWriter::Write(int n, const DirRecord& r) {
  if (size_ != kDirRecordSize) return Status::Fail(StoreError::Io, where_ + ": dir.dat 用に開かれていません");
  char bytes[kDirRecordSize];
  if (Status s = EncodeDirRecord(r, bytes); !s) return Damaged(where_ + " の " + std::to_string(n) + " 件目: " + s.error);
  return Put(n, bytes);
}

// Adds a record to the run in pending_, which holds consecutive numbers from pending_first_ on.
// Success means the record was accepted, not that it has reached the file.
Status RecordWriter::Put(int n, const char* bytes) {
  if (!error_) return error_;
  if (fd_ < 0) return Status::Fail(StoreError::Io, "レコードファイルが開かれていません");
  if (n < 1 || n > kMaxRecordNumber) {
    return Damaged(where_ + ": レコード番号 " + std::to_string(n) + " は 1〜32767 の範囲外です");
  }
  // With pending_first_ 5 and three records held, next is 8. Record 8 joins the run, while 12
  // first sends out 5 to 7 and starts a new run. Writing 6 again does the same, so the later bytes
  // replace the earlier ones in the file.
  const int next = pending_first_ + static_cast<int>(pending_.size() / size_);
  if (pending_.empty() || n != next) {
    if (Status s = Flush(); !s) return s;
    pending_first_ = n;
  }
  pending_.append(bytes, size_);
  if (pending_.size() >= 64 * 1024) return Flush();
  return Status::Ok();
}

// Writes the run at its place in the file; with nothing pending it does nothing. The first failure
// stays in error_ and is returned by every later Put and Flush until the next Open.
Status RecordWriter::Flush() {
  if (!error_) return error_;
  std::size_t done = 0;
  const off_t base = static_cast<off_t>(pending_first_ - 1) * static_cast<off_t>(size_);
  while (done < pending_.size()) {
    ssize_t w = ::pwrite(fd_, pending_.data() + done, pending_.size() - done, base + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, otherwise the loop could spin without getting
    // on.
    if (w <= 0) {
      error_ = IoError(where_, "書き込めません", w < 0 ? errno : EIO);
      // The run is dropped on failure, so Close does not try it again; error_ keeps the loss
      // known.
      pending_.clear();
      return error_;
    }
    done += static_cast<std::size_t>(w);
  }
  pending_.clear();
  return Status::Ok();
}

// May be called repeatedly: once the descriptor is gone it returns the remembered error_, so a
// failure seen by the first Close is reported again by the next.
Status RecordWriter::Close() {
  if (fd_ < 0) return error_;
  Status s = Flush();
  // Flushed to the disk before anything can depend on the records.
  if (int e = s ? ops::SyncFile(fd_) : 0) s = error_ = IoError(where_, "ディスクに書き出せません", e);
  // The descriptor is closed even when the flush or sync failed, but a failure here is recorded
  // only if nothing went wrong before, so the first cause is the one reported.
  if (::close(fd_) != 0 && s) s = error_ = IoError(where_, "閉じられません", errno);
  fd_ = -1;
  return s;
}

}  // namespace vu::catalog
