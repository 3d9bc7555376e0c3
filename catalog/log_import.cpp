#include "catalog/log_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "catalog/catalog_changes.h"
#include "catalog/disk_scan.h"

namespace vu::catalog {
namespace {

constexpr std::size_t kReadBlock = 1 << 20;

// A notice's lines run together, for one line of the report.
std::string OneLine(const Notice& n) {
  std::string t, line;
  auto put = [&] {
    std::size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    if (a != std::string::npos) t += (t.empty() ? "" : " ") + line.substr(a, b - a + 1);
    line.clear();
  };
  for (char c : n.text) {
    if (c == '\r' || c == '\n') {
      put();
    } else {
      line += c;
    }
  }
  put();
  return t;
}

// The lines reading in blocks has counted when an item whose delimiter is
// at `stop_end` stops the import: those of every block up to the one that
// holds it, and a last line without its end when it was that item.
std::uint64_t LinesReadAtStop(int fd, std::uint64_t size, std::uint64_t stop_end) {
  const std::uint64_t to = std::min(size, (stop_end / kReadBlock + 1) * kReadBlock);
  std::string block(kReadBlock, '\0');
  std::uint64_t lines = 0;
  char last = '\n';
  for (std::uint64_t at = 0; at < to;) {
    const ssize_t got = ::pread(fd, block.data(), std::min<std::uint64_t>(kReadBlock, to - at), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    lines += static_cast<std::uint64_t>(std::count(block.data(), block.data() + got, '\n'));
    last = block[static_cast<std::size_t>(got) - 1];
    at += static_cast<std::uint64_t>(got);
  }
  return lines + (stop_end >= size && last != '\n' ? 1 : 0);
}

}  // namespace

LogImport::LogImport(const CatalogStore& store, Options options)
    : store_(store), options_(std::move(options)), reader_(*this) {
  if (options_.today.empty()) options_.today = TodayText();
}

LogImport::~LogImport() { Discard(); }

void LogImport::Feed(std::string_view block) {
  if (!report_.stopped) reader_.Feed(block);
}

std::uint64_t LogImport::Take(const LogItems& items) {
  if (report_.stopped) return static_cast<std::uint64_t>(-1);
  return reader_.TakeUntil(items, [this] { return report_.stopped; });
}

void LogImport::Finish() {
  if (!report_.stopped) reader_.End();
  report_.lines = lines_read_ != static_cast<std::uint64_t>(-1) ? lines_read_ : reader_.lines();
  if (!report_.stopped) FinishLibrary();
}

void LogImport::Fail(std::string error) {
  report_.lines = reader_.lines();
  Stop(std::move(error));
}

void LogImport::StartLibrary(const std::string& name) {
  FinishLibrary();
  if (report_.stopped) return;
  ++report_.libraries;
  name_ = name;
  files_ = 0;
  bytes_ = 0;
  open_ = true;
  skipping_ = false;
  if (auto n = IncomingDiskNameNotice(name_)) return Skip(OneLine(*n));
  std::string error;
  switch (CheckDiskFolderFree(store_, name_, index_, &error)) {
    case FolderResult::Free:
      break;
    case FolderResult::Exists:
      return Skip(OneLine(DuplicateNameNotice()));
    case FolderResult::Failed:
      return Stop(error);
  }
  if (options_.dry_run) return;
  if (Status s = temp_.Make(store_, name_); !s) return Stop(s.error);
  have_temp_ = true;
  if (Status s = writer_.OpenFile(store_, temp_.name(), RecordWriter::Mode::Create); !s) Stop(s.error);
}

void LogImport::FileLine(const LogFileLine& line) {
  if (!open_ || skipping_) return;
  if (NameIsBlank(line)) {
    ++report_.cut_lines;
    return;
  }
  if (files_ == kMaxScanFiles) return Skip(OneLine(*ScanFailureNotice(ScanFailure::TooManyFiles)));
  ++files_;
  bytes_ += static_cast<std::uint64_t>(line.size);
  // A file line's record cannot be refused: its name is 12 columns, its
  // size seven digits and its TitleLen held to the field's range. A dry run
  // has nothing to learn from encoding it.
  if (options_.dry_run) return;
  char bytes[kFileRecordSize];
  if (Status s = EncodeLogRecord(line, bytes); !s) return Stop(s.error);
  if (Status s = writer_.WriteFileBytes(files_, bytes); !s) Stop(s.error);
}

bool LogImport::FileLines(const LogRunCounts& counts) {
  if (!open_ || skipping_) return true;
  // A dry run counts a run whole while it keeps the library within a
  // disk's files; otherwise the lines go one by one.
  if (!options_.dry_run || files_ + counts.named > static_cast<std::uint64_t>(kMaxScanFiles)) return false;
  files_ += static_cast<int>(counts.named);
  bytes_ += counts.named_bytes;
  report_.cut_lines += counts.blank;
  return true;
}

void LogImport::FinishLibrary() {
  if (!open_) return;
  if (skipping_) {
    open_ = skipping_ = false;
    return;
  }
  const DiskEntry entry{name_, 0, files_, ClampToInt32(bytes_), 0, kLogGenre, options_.today};
  if (!options_.dry_run) {
    if (Status s = writer_.Close(); !s) return Stop(s.error);
    RecordWriter dirs;
    Status s = dirs.OpenDir(store_, temp_.name(), RecordWriter::Mode::Create);
    if (s) s = dirs.Write(1, MakeDirRecord(kLogRootName, files_, 0));
    if (Status c = dirs.Close(); s && !c) s = c;
    if (s) s = InstallDisk(store_, temp_.name(), entry);
    // Another program took the name while the listing was read.
    if (s.kind == StoreError::Exists) return Skip(OneLine(DuplicateNameNotice()));
    if (!s) return Stop(s.error);
    temp_.Release();  // the folder is the disk's now
    have_temp_ = false;
  }
  index_.names.insert(name_);
  open_ = false;
  report_.disks.push_back({name_, files_, static_cast<std::int32_t>(entry.TotalBytes)});
  report_.files += static_cast<std::uint64_t>(files_);
}

void LogImport::Skip(std::string reason) {
  report_.skipped.push_back({name_, std::move(reason)});
  Discard();
  open_ = skipping_ = true;
}

void LogImport::Stop(std::string error) {
  Discard();
  report_.stopped = true;
  report_.stop_error = std::move(error);
}

void LogImport::Discard() {
  (void)writer_.Close();
  if (have_temp_) temp_.Remove(store_);
  have_temp_ = false;
  open_ = skipping_ = false;
}

Status ImportLogFile(const std::string& path, LogImport& import, const LogPieceOptions& pieces) {
  auto fail = [&](StoreError kind, const std::string& what, int err) {
    std::string text = path + ": " + what + (err ? std::string(" (") + std::strerror(err) + ")" : "");
    import.Fail(text);
    return Status::Fail(kind, text);
  };
  // Opened without waiting, so a pipe with no writer cannot hold the import.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return fail(e == ENOENT ? StoreError::NotFound : StoreError::Io, "ログを開けません", e);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(StoreError::Io, "ログを調べられません", e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(StoreError::Io, "ログは通常のファイルではありません", 0);
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size >= 2 * static_cast<std::uint64_t>(pieces.piece)) {
    auto read_at = [fd](std::uint64_t offset, char* buffer, std::size_t n) -> long {
      return ::pread(fd, buffer, n, static_cast<off_t>(offset));
    };
    std::uint64_t stop_end = static_cast<std::uint64_t>(-1);
    const int e = ReadLogPieces(size, read_at, pieces, [&](const LogItems& items) {
      stop_end = import.Take(items);
      return !import.stopped();
    });
    if (e) {
      ::close(fd);
      return fail(StoreError::Io, "ログを読めません", e);
    }
    if (stop_end != static_cast<std::uint64_t>(-1)) import.SetLinesRead(LinesReadAtStop(fd, size, stop_end));
    ::close(fd);
    import.Finish();
    return Status::Ok();
  }
  // Read a block at a time into one buffer that stays in the processor's
  // cache; the reader carries what a block cuts. A log cut shorter while it
  // is read just ends sooner.
  std::string block(kReadBlock, '\0');
  for (std::uint64_t at = 0; at < size && !import.stopped();) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, size - at));
    const ssize_t got = ::read(fd, block.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int e = errno;
      ::close(fd);
      return fail(StoreError::Io, "ログを読めません", e);
    }
    if (got == 0) break;
    import.Feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
    at += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  import.Finish();
  return Status::Ok();
}

std::string LogImportReportText(const LogImportReport& r) {
  constexpr std::size_t kShownSkips = 20;
  std::string t = "ログ " + std::to_string(r.lines) + " 行から " + std::to_string(r.libraries) +
                  " 個のライブラリを見つけ、" + std::to_string(r.disks.size()) + " 枚のディスクに " +
                  std::to_string(r.files) + " 個のファイルを登録しました。";
  if (r.cut_lines) {
    t += "\r名前の欄が空のファイル行 " + std::to_string(r.cut_lines) + " 行は登録していません。";
  }
  if (!r.skipped.empty()) {
    t += "\r\r登録しなかったライブラリ:";
    for (std::size_t i = 0; i < r.skipped.size() && i < kShownSkips; ++i) {
      t += "\r  " + r.skipped[i].name + ": " + r.skipped[i].reason;
    }
    if (r.skipped.size() > kShownSkips) t += "\r  ほか " + std::to_string(r.skipped.size() - kShownSkips) + " 個";
  }
  if (r.stopped) {
    t += "\r\r次のエラーで中止しました。それまでに登録したディスクはそのままです。\r" + r.stop_error;
  }
  return t;
}

}  // namespace vu::catalog
