#include "catalog/disk_exchange.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_check.h"
#include "catalog/disk_layout.h"
#include "catalog/journal.h"
#include "catalog/store_ops.h"
#include "catalog/temp_folder.h"
#include "platform/fs/regular_file.h"
#include "platform/text/cp932.h"
#include "platform/text/halfwidth.h"

namespace vu::catalog {
namespace {

// The most bytes each record file of one disk can hold.
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(kMaxRecordNumber) * kFileRecordSize;
constexpr std::size_t kMaxDirBytes = static_cast<std::size_t>(kMaxDirRecords) * kDirRecordSize;
// wide.dat of a disk of any size: names and titles of many millions of files.
constexpr std::size_t kMaxWideBytes = std::size_t{16} << 30;
// A notice lists this many findings of the record check; the rest are counted.
constexpr std::size_t kFindingsShown = 5;

std::atomic<unsigned> g_export_counter{0};
constexpr std::string_view kExportTempPrefix = ".vu-export-";

ExchangeFailure Failure(ExchangeFailure::Kind kind, std::string text) {
  return {kind, {std::move(text), "エラー", ui::MsgIcon::Exclamation}};
}

ExchangeFailure Invalid(const std::string& path, const std::string& fault) {
  return Failure(ExchangeFailure::Kind::Invalid, path + ": " + fault);
}

ExchangeFailure SystemError(const std::string& path, const char* what, int err) {
  return Failure(ExchangeFailure::Kind::Failed, path + ": " + fs::OpenErrorText(what, err));
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string p = dir;
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

// The folder of an exported or catalogued disk, held open so that all its
// files are read from the same folder.
class Folder {
 public:
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  ExchangeResult Open(const std::string& dir) {
    dir_ = dir;
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) return std::nullopt;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
      return Failure(ExchangeFailure::Kind::NotReady, "ディスクがセットされてません\r" + dir);
    }
    return SystemError(dir, "フォルダを開けません", err);
  }

  // The whole of `name`, a regular file of at most `limit` bytes. A link, a
  // pipe or a device is refused without blocking (fs::OpenRegularFileAt).
  ExchangeResult Read(const char* name, std::size_t limit, std::string& out) const {
    const std::string path = Join(dir_, name);
    int err = 0;
    const int fd = fs::OpenRegularFileAt(fd_, name, O_RDONLY | O_NOFOLLOW, err);
    if (fd < 0) {
      if (err == ENOENT) return Failure(ExchangeFailure::Kind::NotFound, "ファイルが見つかりません\r" + path);
      if (fs::IsNotAFile(err)) return Invalid(path, "普通のファイルではありません (リンク、パイプ、デバイスは読みません)");
      return SystemError(path, "開けません", err);
    }
    ExchangeResult result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      result = SystemError(path, "調べられません", errno);
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
      result = TooLarge(path, limit);
    } else {
      // Room for one byte past the limit, which shows a file that grew.
      out.resize(std::min(static_cast<std::size_t>(st.st_size), limit) + 1);
      std::size_t got = 0;
      for (;;) {
        if (got == out.size()) {
          if (got > limit) break;
          out.resize(std::min(limit + 1, got * 2));
        }
        ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          result = SystemError(path, "読めません", errno);
          break;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
      }
      out.resize(got);
      if (!result && got > limit) result = TooLarge(path, limit);
    }
    ::close(fd);
    return result;
  }

  const std::string& dir() const { return dir_; }

 private:
  static ExchangeFailure TooLarge(const std::string& path, std::size_t limit) {
    return Invalid(path, "大きすぎます (" + std::to_string(limit) + " バイトまでです)");
  }

  std::string dir_;
  int fd_ = -1;
};

// Both record files of a disk's folder, and its wide.dat when it has one.
ExchangeResult ReadRecordFiles(const Folder& folder, ExportedDisk& out) {
  if (auto f = folder.Read(kFileRecordsFile, kMaxFileBytes, out.files)) return f;
  if (auto f = folder.Read(kDirRecordsFile, kMaxDirBytes, out.dirs)) return f;
  out.wide.clear();
  auto f = folder.Read(kWideFile, kMaxWideBytes, out.wide);
  if (f && f->kind == ExchangeFailure::Kind::NotFound) {
    out.wide.clear();
    return std::nullopt;
  }
  return f;
}

// wide.dat against the record files and the entry, or a mark without it.
ExchangeResult CheckWideOf(const std::string& folder, const ExportedDisk& d) {
  const std::string path = Join(folder, kWideFile);
  if (d.wide.empty()) {
    if (HasWideMark(std::string_view(d.dirs).substr(0, kDirRecordSize))) {
      return Failure(ExchangeFailure::Kind::NotFound, "ファイルが見つかりません\r" + path);
    }
    return std::nullopt;
  }
  WideView view;
  if (Status s = view.Open(d.wide, path); !s) return Failure(ExchangeFailure::Kind::Invalid, s.error);
  if (Status s = CheckLegacyFiles(view, d.files, d.dirs, d.entry, true); !s) return Invalid(path, s.error);
  return std::nullopt;
}

// What the import asks of a disk's entry and records: `entry_where` names
// where the entry comes from, `folder` the folder of the records.
ExchangeResult CheckRecordsOf(const std::string& entry_where, const std::string& folder, const ExportedDisk& d) {
  if (d.entry.Genre.empty()) return Invalid(entry_where, "ジャンルが空です");
  if (d.entry.Genre == kAllGenres) return Invalid(entry_where, std::string("ジャンルに ") + kAllGenres + " は使えません");
  std::vector<std::string> findings;
  if (CheckDiskBytes(d.entry, d.files, d.dirs, findings)) return CheckWideOf(folder, d);
  std::string text = entry_where + " と " + folder + " の file.dat、dir.dat が合いません";
  for (std::size_t i = 0; i < findings.size() && i < kFindingsShown; ++i) text += "\r" + findings[i];
  if (findings.size() > kFindingsShown) {
    text += "\rほか " + std::to_string(findings.size() - kFindingsShown) + " 件";
  }
  return Failure(ExchangeFailure::Kind::Invalid, text);
}

ExchangeResult CheckName(std::string_view name) {
  if (auto n = IncomingDiskNameNotice(name)) return ExchangeFailure{ExchangeFailure::Kind::BadName, *n};
  return std::nullopt;
}

ExchangeFailure NameTaken() { return {ExchangeFailure::Kind::NameTaken, DuplicateNameNotice()}; }

// The one entry of base.dat.
ExchangeResult ParseEntry(const std::string& path, std::string_view bytes, DiskEntry& out) {
  std::vector<IndexEntry> entries;
  if (Status s = ParseIndex(bytes, entries, nullptr, kExportEntryFile); !s) return Failure(ExchangeFailure::Kind::Invalid, path + ":\r" + s.error);
  if (entries.size() != 1) {
    return Invalid(path, "ディスクの項目が 1 件ではありません (" + std::to_string(entries.size()) + " 件あります)");
  }
  out = entries[0].entry;
  return std::nullopt;
}

// The real path of `path`, or "" when it has none.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// True when `dir` lies inside a disk's folder, or a temporary folder, of
// the catalog: an export there would become part of a disk.
bool InsideDiskFolder(const CatalogStore& store, const std::string& dir) {
  const std::string data = RealPath(store.data_dir()), real = RealPath(dir);
  if (data.empty() || real.empty()) return false;
  const std::string prefix = data == "/" ? data : data + "/";
  if (real.size() <= prefix.size() || real.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string first = real.substr(prefix.size(), real.find('/', prefix.size()) - prefix.size());
  if (IsTempFolderName(first)) return true;
  DiskEntry e;
  return store.FindDiskEntry(first, e).ok();
}

// Removes what an export left in its temporary folder; not a step of the
// change, so it bypasses the fault seam of the tests. False when the
// folder stays (it holds something else).
bool RemoveExportTemp(const std::string& temp) {
  for (const char* f : {kExportEntryFile, kFileRecordsFile, kDirRecordsFile, kWideFile}) {
    (void)::unlink(Join(temp, f).c_str());
  }
  return ::rmdir(temp.c_str()) == 0;
}

// The writer's process id in a temporary folder's name, 0 when it has none.
pid_t ExportWriterOf(std::string_view name) {
  if (name.substr(0, kExportTempPrefix.size()) != kExportTempPrefix) return 0;
  name.remove_prefix(kExportTempPrefix.size());
  pid_t pid = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1'000'000'000; ++i) pid = pid * 10 + (name[i] - '0');
  return i > 0 && i < name.size() && name[i] == '-' ? pid : 0;
}

}  // namespace

bool IsExportTempName(std::string_view name) { return ExportWriterOf(name) != 0; }

namespace {

// True while the process `pid` lives (a zombie counts as gone: its locks are).
bool Alive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

ExchangeResult ReadExportedDisk(const std::string& dir, ExportedDisk& out) {
  Folder folder;
  if (auto f = folder.Open(dir)) return f;
  std::string base;
  if (auto f = folder.Read(kExportEntryFile, kMaxExportEntryBytes, base)) return f;
  if (auto f = ParseEntry(Join(dir, kExportEntryFile), base, out.entry)) return f;
  if (auto f = ReadRecordFiles(folder, out)) return f;
  return CheckRecordsOf(Join(dir, kExportEntryFile), dir, out);
}

ExchangeResult ImportDisk(const CatalogStore& store, const std::string& dir, const ImportOptions& options,
                          DiskEntry* installed) {
  // A change a dead writer left is seen to first: the name's owner may be
  // half made.
  RecoveryReport report;
  if (Status s = RecoverCatalog(store, report); !s) return Failure(ExchangeFailure::Kind::Failed, s.error);
  if (report.kind == RecoveryReport::Kind::Refused) {
    return Failure(ExchangeFailure::Kind::Failed, RecoveryMessage(report));
  }
  ExportedDisk d;
  if (auto f = ReadExportedDisk(dir, d)) return f;
  DiskEntry entry = d.entry;
  if (options.genre) {
    if (auto n = GenreNotice(*options.genre)) return ExchangeFailure{ExchangeFailure::Kind::BadName, *n};
    entry.Genre = *options.genre;
  }
  if (options.title) {
    if (auto n = CheckRegistration(entry.Genre, *options.title, entry.Name)) {
      // A title refused for what the forbidden-character message does not
      // name (a line end, a control character, a character code page 932
      // lacks) is told its own cause.
      if (n->text == ForbiddenNameNotice().text) {
        if (auto cause = IncomingDiskNameNotice(text::ToHalfWidth(text::ToCp932Forms(*options.title)))) n = cause;
      }
      return ExchangeFailure{ExchangeFailure::Kind::BadName, *n};
    }
  }
  if (auto f = CheckName(entry.Name)) return f;
  std::string error;
  switch (CheckDiskFolderFree(store, entry.Name, &error)) {
    case FolderResult::Free: break;
    case FolderResult::Exists: return NameTaken();
    case FolderResult::Failed: return Failure(ExchangeFailure::Kind::Failed, error);
  }

  TempFolder temp;
  if (Status s = temp.Make(store, entry.Name); !s) return Failure(ExchangeFailure::Kind::Failed, s.error);
  const std::string folder = store.PathOf(temp.name());
  for (const auto& [file, bytes] : {std::pair{kFileRecordsFile, &d.files}, std::pair{kDirRecordsFile, &d.dirs},
                                     std::pair{kWideFile, &d.wide}}) {
    if (bytes == &d.wide && d.wide.empty()) continue;
    if (int e = ops::WriteFile(Join(folder, file), *bytes)) {
      temp.Remove(store);
      return SystemError(Join(folder, file), "書き込めません", e);
    }
  }
  if (Status s = InstallDisk(store, temp.name(), entry); !s) {
    temp.Remove(store);
    if (s.kind == StoreError::Exists) return NameTaken();
    return Failure(ExchangeFailure::Kind::Failed, s.error);
  }
  temp.Release();
  if (installed) *installed = entry;
  return std::nullopt;
}

std::vector<std::string> RemoveDeadExports(const std::string& dir) {
  std::vector<std::string> removed;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return removed;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (IsExportTempName(e->d_name)) names.push_back(e->d_name);
  }
  ::closedir(d);
  for (const auto& name : names) {
    const std::string path = Join(dir, name);
    int fd = -1;
    if (!TryHoldFolderAt(path, fd)) continue;  // its writer is at work, or it is no folder
    // A writer holds its folder only from just after making it: one whose
    // process lives may be in between.
    if (!Alive(ExportWriterOf(name)) && RemoveExportTemp(path)) removed.push_back(name);
    ::close(fd);
  }
  return removed;
}

ExchangeResult ExportDisk(const CatalogStore& store, std::string_view disk, const std::string& dir) {
  ExportedDisk d;
  if (Status s = store.FindDiskEntry(disk, d.entry); !s) return Failure(ExchangeFailure::Kind::Failed, s.error);
  if (auto f = CheckName(d.entry.Name)) return f;
  {
    Folder source;
    if (auto f = source.Open(store.PathOf(d.entry.Name))) {
      if (f->kind != ExchangeFailure::Kind::NotReady) return f;
      return Failure(ExchangeFailure::Kind::NotFound, "ファイルが見つかりません\r" + store.PathOf(d.entry.Name));
    }
    if (auto f = ReadRecordFiles(source, d)) return f;
    if (auto f = CheckRecordsOf(std::string(kIndexFile) + " の \"" + d.entry.Name + "\"", source.dir(), d)) return f;
  }
  std::string base;
  if (Status s = FormatDiskEntry(d.entry, base); !s) return Failure(ExchangeFailure::Kind::Invalid, s.error);

  Folder target;
  if (auto f = target.Open(dir)) return f;
  if (InsideDiskFolder(store, dir)) {
    return Failure(ExchangeFailure::Kind::Failed, "カタログのディスクのフォルダの中には書き出せません\r" + dir);
  }
  const std::string final_path = Join(dir, d.entry.Name);
  auto exists = [] {
    return ExchangeFailure{ExchangeFailure::Kind::TargetExists,
                           {"同じディスク名があるディレクトリにはセーブできません", "注意", ui::MsgIcon::Critical}};
  };
  (void)RemoveDeadExports(dir);
  struct stat st {};
  if (::lstat(final_path.c_str(), &st) == 0) return exists();

  const std::string temp = Join(dir, std::string(kExportTempPrefix) + std::to_string(::getpid()) + "-" +
                                         std::to_string(g_export_counter++));
  if (int e = ops::MakeDir(temp)) return SystemError(temp, "フォルダを作れません", e);
  // Held while this export lives, so that another one leaves it alone.
  int hold = -1;
  if (!TryHoldFolderAt(temp, hold)) {
    const int err = errno;
    RemoveExportTemp(temp);
    return SystemError(temp, "フォルダを確保できません", err);
  }
  struct Hold {
    int fd;
    ~Hold() { ::close(fd); }
  } held{hold};
  auto fail = [&](ExchangeFailure f) {
    RemoveExportTemp(temp);
    return f;
  };
  const std::pair<const char*, const std::string*> files[] = {
      {kExportEntryFile, &base}, {kFileRecordsFile, &d.files}, {kDirRecordsFile, &d.dirs}, {kWideFile, &d.wide}};
  for (const auto& [file, bytes] : files) {
    if (bytes == &d.wide && d.wide.empty()) continue;
    if (int e = ops::WriteFile(Join(temp, file), *bytes)) return fail(SystemError(Join(final_path, file), "書き込めません", e));
  }
  if (int e = ops::SyncDir(temp)) return fail(SystemError(final_path, "ディスクに書き出せません", e));
  if (int e = ops::RenameNoReplace(temp, final_path)) {
    if (e == EEXIST || e == ENOTEMPTY) return fail(exists());
    return fail(SystemError(final_path, "フォルダを置けません", e));
  }
  // The folder is whole under its name once the rename reaches the disk;
  // when that cannot be made sure of, the folder goes again.
  if (int e = ops::SyncDir(dir)) {
    RemoveExportTemp(final_path);
    return SystemError(dir, "ディスクに書き出せません", e);
  }
  return std::nullopt;
}

}  // namespace vu::catalog
