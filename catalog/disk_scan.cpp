/*
 * Checks the name and genre of a new disk, walks its folders breadth first and installs the result
 * in the catalog. Each Step lists one folder; ScanTimerTick appends the subfolders to vectors that
 * share the directory number as index, the root being 0, and the files to disk_. Folders are
 * numbered as they are found and scanned in that order, so the files of one folder lie together
 * and a running count marks where they end. FinishScan turns the vectors into directory records,
 * writes them to the temporary folder and installs it. A failure on the way goes through Fail,
 * which removes that folder.
 */
#include "catalog/disk_scan.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

#include "catalog/catalog_changes.h"
#include "catalog/journal.h"
#include "platform/drives/drives.h"
#include "platform/text/cp932.h"
#include "platform/text/halfwidth.h"

namespace vu::catalog {

Notice ForbiddenNameNotice() {
  return {"タイトルに\r   * ? \\ / , < > : ; | \"\rは入れてはいけません", "警告", ui::MsgIcon::Critical};
}

Notice DuplicateNameNotice() { return {"同じタイトル名は使えません", "注意", ui::MsgIcon::Critical}; }

// An empty name has no test of its own here; IncomingDiskNameNotice and CheckRegistration look for
// it themselves.
bool IsValidDiskName(std::string_view name) {
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  if (name.find_first_of("\\/:,;<>|\"") != std::string_view::npos) return false;
  if (name == "." || name == "..") return false;
  // Compares the name after a trip to code page 932 and back, so a character that comes back
  // changed refuses it.
  return text::Utf8FromCp932(text::Cp932FromUtf8(name)) == name;
}

std::optional<Notice> IncomingDiskNameNotice(std::string_view name) {
  // The first cause the name holds, named: a control character never
  // shows in the forbidden-character message, nor does a byte that is no
  // character at all.
  auto refused = [](std::string text) { return Notice{std::move(text), "警告", ui::MsgIcon::Critical}; };
  // Comes before the loop because CR and LF are below 0x20 too and would be reported there as 0x0D
  // or 0x0A.
  if (name.find_first_of("\r\n") != std::string_view::npos) return refused("タイトルに改行は入れてはいけません");
  // Unsigned, because the UTF-8 bytes from 0x80 up would be negative in a signed char and pass for
  // control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", c);
      return refused(std::string("タイトルに制御文字（") + code + "）は入れてはいけません");
    }
  }
  // IsValidDiskName makes the same comparison, but its refusal would show the forbidden-character
  // message instead of this cause.
  if (text::Utf8FromCp932(text::Cp932FromUtf8(name)) != name) {
    return refused("タイトルにシフトJISにない文字は入れてはいけません");
  }
  if (name.empty() || !IsValidDiskName(name) || !CheckDiskName(name)) return ForbiddenNameNotice();
  // Counts UTF-8 bytes, not characters: 85 characters of three bytes make 255 and pass, one more
  // is refused.
  if (name.size() > kMaxDiskNameBytes) {
    return Notice{"タイトルが長すぎます（" + std::to_string(kMaxDiskNameBytes) + "バイトまで）", "警告", ui::MsgIcon::Critical};
  }
  return std::nullopt;
}

std::optional<Notice> GenreNotice(std::string_view genre) {
  if (genre.empty()) {
    return Notice{"ジャンル名もしくはディスクタイトルが入力されてません", "注意", ui::MsgIcon::Critical};
  }
  if (genre == kAllGenres) {
    return Notice{"ジャンル名に　<<すべて>>　は入れてはいけません", "警告", ui::MsgIcon::Critical};
  }
  return std::nullopt;
}

std::optional<Notice> CheckRegistration(std::string_view genre, std::string_view title, std::string& name) {
  std::string candidate = text::ToHalfWidth(text::ToCp932Forms(title));
  // The notice for an empty genre speaks of the title as well, so it serves here. `name` is
  // assigned only after the last check, and a refusal leaves the caller's string as it was.
  if (title.empty()) return GenreNotice("");
  if (auto n = GenreNotice(genre)) return n;
  if (!IsValidDiskName(candidate)) return ForbiddenNameNotice();
  name = std::move(candidate);
  return std::nullopt;
}

namespace {

// The name is valid and no folder has it; `in_index` tells whether the
// index does.
template <class InIndex>
FolderResult FolderFree(const CatalogStore& store, std::string_view name, std::string* error, InIndex in_index) {
  // The name is checked before PathOf makes a path of it. The folder is looked for next, so a name
  // already taken on disk never costs a look at the index.
  if (Status s = CheckDiskName(name); !s) {
    if (error) *error = s.error;
    return FolderResult::Failed;
  }
  if (fs::Exists(store.PathOf(name))) return FolderResult::Exists;
  Status found = in_index();
  if (found) return FolderResult::Exists;
  // Only NotFound means the name is free. Another error leaves the question open and must give
  // Failed, or an index that could not be read would look like one without the name.
  if (found.kind != StoreError::NotFound) {
    if (error) *error = found.error;
    return FolderResult::Failed;
  }
  return FolderResult::Free;
}

}  // namespace

FolderResult CheckDiskFolderFree(const CatalogStore& store, std::string_view name, std::string* error) {
  return FolderFree(store, name, error, [&] {
    DiskEntry entry;
    return store.FindDiskEntry(name, entry);
  });
}

FolderResult CheckDiskFolderFree(const CatalogStore& store, std::string_view name, IndexNames& index,
                                 std::string* error) {
  return FolderFree(store, name, error, [&] {
    if (!index.read) {
      std::vector<DiskEntry> entries;
      // A failed read leaves index.read false and the set untouched, so the next check tries
      // again. After a good read the file is not read again, which is why the caller has to add
      // the disks it makes.
      if (Status s = store.ReadDiskEntries(entries); !s) return s;
      for (auto& e : entries) index.names.insert(std::move(e.Name));
      index.read = true;
    }
    if (index.names.count(std::string(name))) return Status::Ok();
    return Status::Fail(StoreError::NotFound, "");
  });
}

std::int32_t ClampToInt32(std::uint64_t v) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(v > kMax ? kMax : v);
}

std::string ShortDate(std::int64_t mtime) {
  std::time_t t = static_cast<std::time_t>(mtime);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  // tm_year counts from 1900, so 2004 is 104 and is written as 04, and 1999 as 99.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string TodayText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::optional<Notice> ScanFailureNotice(ScanFailure f) {
  switch (f) {
    case ScanFailure::NotReady:
      return Notice{"ディスクがセットされてません", "エラー", ui::MsgIcon::Exclamation};
    case ScanFailure::TooManyDirs:
      return Notice{"ディレクトリの数が 2000 を超えたので登録できません", "エラー", ui::MsgIcon::Exclamation};
    case ScanFailure::TooManyFiles:
      return Notice{"ファイルの数が 32767 を超えたので登録できません", "エラー", ui::MsgIcon::Exclamation};
    case ScanFailure::NameTaken:
      return DuplicateNameNotice();
    case ScanFailure::Refused:
      return Notice{"カタログの変更記録 (" + std::string(kJournalFile) + ") を使えないので登録できません。\r"
                    "zumora repair で脇へ移してください",
                    "エラー", ui::MsgIcon::Exclamation};
    case ScanFailure::Busy:
      return Notice{"ほかのプログラムがカタログを変更中なので登録できませんでした", "注意", ui::MsgIcon::Exclamation};
    case ScanFailure::None:
    case ScanFailure::Unreadable:
    case ScanFailure::WriteFailed:
      break;
  }
  return std::nullopt;
}

DiskScan::DiskScan(const CatalogStore& store, Params params, Lister lister, SpaceQuery space)
    : store_(store), params_(std::move(params)), lister_(std::move(lister)), space_(std::move(space)) {
  // std::function copies its target, so the lister is held by a shared_ptr: copies use the same
  // ScanLister, and it lasts for the whole walk.
  if (!lister_) lister_ = [l = std::make_shared<fs::ScanLister>()](const fs::ScanDir& dir, std::vector<fs::DirEntry>& out) {
    return l->List(dir, out);
  };
  if (!space_) {
    char letter = params_.drive.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(params_.drive[0])));
    // Captures the letter alone, and the drive is measured when FinishScan calls this, not when
    // the walk is set up.
    space_ = [letter]() -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
      auto s = drives::DriveTable::Instance().Space(letter);
      if (!s) return std::nullopt;
      return std::pair{s->capacity, s->free};
    };
  }
}

DiskScan::~DiskScan() {
  // The folder was made for this walk: a walk left unfinished takes it away.
  if (state_ == State::Running) Cancel();
}

namespace {

// The failure a window shows for a change of the catalog that did not happen.
ScanFailure FailureOf(const Status& s) {
  switch (s.kind) {
    case StoreError::Exists: return ScanFailure::NameTaken;
    case StoreError::Busy: return ScanFailure::Busy;
    case StoreError::Damaged: return ScanFailure::Refused;
    default: return ScanFailure::WriteFailed;
  }
}

}  // namespace

void DiskScan::Start() {
  started_ = true;
  // Entry 0 of each vector is the root. Its raw name stays empty because PathOf starts from
  // params_.root, and its parent is itself, the number at which PathOf stops climbing.
  dir_names_.assign(1, params_.drive.substr(0, 2));
  dir_raw_.assign(1, std::string());
  parent_of_.assign(1, 0);
  dir_end_.assign(1, 0);
  enter_.assign(1, 1);
  links_ = 0;
  not_entered_.clear();
  unreadable_.clear();
  failed_folder_.clear();
  depth_ = 1;
  subdir_seen_ = false;
  scan_index_ = level_end_ = dirs_found_ = files_found_ = 0;
  disk_ = WideDisk();
  if (!params_.install) return;
  if (Status s = temp_.Make(store_, params_.name); !s) {
    Fail(FailureOf(s), s.error);
    return;
  }
}

std::string DiskScan::ProgressText() const { return "読み込み中です (" + std::to_string(dirs_found_) + ")"; }

std::string DiskScan::PathOf(int dir) const {
  // Names from the directory up to the root, then joined from the root down.
  std::vector<int> chain;
  // Ends because a folder's parent was found before it and has a smaller number.
  for (int w = dir; w != 0; w = parent_of_[static_cast<std::size_t>(w)]) chain.push_back(w);
  std::string path = params_.root;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // A root that ends in a slash gets no second one: "/" and folder "a" give "/a", "/mnt" gives
    // "/mnt/a".
    if (path.empty() || path.back() != '/') path += '/';
    path += dir_raw_[static_cast<std::size_t>(*it)];
  }
  return path;
}

bool DiskScan::Step() {
  if (!started_) Start();
  if (state_ != State::Running) return false;
  ScanTimerTick();
  return state_ == State::Running;
}

bool DiskScan::ListFolder(const std::string& path) {
  const auto at = static_cast<std::size_t>(scan_index_);
  // The caller has emptied listing_, so this folder still takes its turn in the numbering and ends
  // up with no files of its own.
  if (!enter_[at]) return true;  // another file system: recorded, not entered
  fs::ScanOutcome r = lister_(fs::ScanDir{scan_index_, parent_of_[at], dir_raw_[at], path}, listing_);
  if (!r.opened) {
    const bool gone = r.error == fs::FsError::NotReady || r.error == fs::FsError::FileNotFound ||
                      r.error == fs::FsError::PathNotFound;
    // A folder that is gone means the disk was taken out, so the walk ends even deep in the tree.
    // Other errors end it only at the root; below it the folder is kept as an empty one.
    if (gone || scan_index_ == 0) {
      failed_folder_ = path;
      Fail(gone ? ScanFailure::NotReady : ScanFailure::Unreadable, path + ": " + fs::FsErrorText(r.error));
      return false;
    }
    unreadable_.push_back(path);  // recorded as an empty folder
    listing_.clear();
    return true;
  }
  if (r.error != fs::FsError::None) {
    // A listing cut short must not look whole.
    failed_folder_ = path;
    Fail(ScanFailure::Unreadable, path + ": 一覧を最後まで読めません (" + std::string(fs::FsErrorText(r.error)) + ")");
    return false;
  }
  // Set by the first listing, before ScanTimerTick compares the root's entries with it.
  if (scan_index_ == 0) root_device_ = r.device;
  return true;
}

void DiskScan::ScanTimerTick() {
  const std::string path = PathOf(scan_index_);
  listing_.clear();
  if (!ListFolder(path)) return;
  for (fs::DirEntry& entry : listing_) {
    // Hidden and system entries are not catalogued.
    if (entry.attributes & (fs::kHidden | fs::kSystem)) continue;
    if (entry.attributes & fs::kDirectory) {
      // Counted before the pushes, so dirs_found_ is the index the new folder gets in the vectors.
      // All of them must grow together here, or the numbers no longer match.
      ++dirs_found_;
      dir_names_.push_back(entry.name);
      dir_raw_.push_back(std::move(entry.name));
      parent_of_.push_back(scan_index_);
      dir_end_.push_back(0);
      const bool same_fs = entry.device == root_device_;
      enter_.push_back(same_fs ? 1 : 0);
      // PathOf reads dir_raw_ and parent_of_, so it can be called only after both have the new
      // folder.
      if (!same_fs) not_entered_.push_back(PathOf(dirs_found_));
      subdir_seen_ = true;
    } else {
      if (entry.link) ++links_;
      ++files_found_;
      // Whole names and sizes: what the record files cannot hold goes to
      // wide.dat when the disk is written (disk_layout.h).
      disk_.files.push_back(MakeFileRecord(std::move(entry.name), ShortDate(entry.mtime), scan_index_,
                                           static_cast<std::int64_t>(std::min<std::uint64_t>(entry.size, INT64_MAX))));
    }
  }
  // A running total, not the folder's own count: with 3 files in the root, none in folder 1 and 2
  // in folder 2 the values are 3, 3 and 5. A folder's files start after the value of the folder
  // before it.
  dir_end_[static_cast<std::size_t>(scan_index_)] = files_found_;

  // The last folder of a level. If no folder of the level had a subfolder, the walk is over;
  // otherwise the next level ends at the last folder found. With two folders in the root
  // level_end_ goes from 0 to 2, and if folder 1 holds one more, from 2 to 3.
  if (scan_index_ == level_end_) {
    if (!subdir_seen_) {
      FinishScan();
      return;
    }
    level_end_ = dirs_found_;
    ++depth_;
    subdir_seen_ = false;
  }
  ++scan_index_;
}

void DiskScan::FinishScan() {
  auto space = space_();
  if (!space) {
    Fail(ScanFailure::NotReady, params_.drive + ": ドライブの容量を調べられません");
    return;
  }
  disk_.dirs.clear();
  // Runs to dirs_found_ inclusive, since the root is not counted in it. The records are made only
  // now because a folder's LastFile is known only once it has been scanned.
  for (int n = 0; n <= dirs_found_; ++n) {
    auto i = static_cast<std::size_t>(n);
    disk_.dirs.push_back(MakeDirRecord(dir_names_[i], dir_end_[i], parent_of_[i]));
  }
  disk_.TotalBytes = static_cast<std::int64_t>(std::min<std::uint64_t>(space->first, INT64_MAX));
  disk_.FreeBytes = static_cast<std::int64_t>(std::min<std::uint64_t>(space->second, INT64_MAX));
  if (!params_.install) {
    state_ = State::Done;
    return;
  }
  DiskFiles files;
  Status s = BuildDiskFiles(disk_, files);
  if (s) s = WriteDiskFiles(store_, temp_.name(), files);
  if (!s) {
    Fail(ScanFailure::WriteFailed, s.error);
    return;
  }
  wide_ = files.wide();
  if (wide_) {
    // Whether the folders, files, names or sizes went beyond the record
    // files, or only the drive's bytes did (which no reader of the records
    // misses).
    const auto total = disk_.TotalBytes, free = disk_.FreeBytes;
    disk_.TotalBytes = disk_.FreeBytes = 0;
    // With the drive's bytes at zero, DiskFits answers for the records alone. A 4 GiB drive with a
    // few small files thus has wide_ true and wide_records_ false, and ReportLines says nothing of
    // wide.dat.
    wide_records_ = !DiskFits(disk_);
    disk_.TotalBytes = total;
    disk_.FreeBytes = free;
    legacy_dirs_ = files.DirCount;
    legacy_files_ = files.FileCount;
  }
  // The counts are those of the files written, not of the walk: a root with 40,000 files and no
  // folders is indexed with 32,767, while files_found_ stays 40,000.
  entry_ = DiskEntry{params_.name,
                     files.DirCount,
                     files.FileCount,
                     files.TotalBytes,
                     files.FreeBytes,
                     params_.genre,
                     today_.empty() ? TodayText() : today_};
  // The name was not held during the walk, so this can still fail with NameTaken. Until it
  // succeeds the index knows nothing of the disk.
  if (Status s = InstallDisk(store_, temp_.name(), entry_); !s) {
    Fail(FailureOf(s), s.error);
    return;
  }
  // Only after the install, because Fail above still needs temp_ to take the folder away.
  temp_.Release();
  state_ = State::Done;
}

std::optional<Notice> DiskScan::FailureNotice() const {
  if (state_ != State::Failed) return std::nullopt;
  // failed_folder_ is also set when the disk is gone, but that failure keeps its general message.
  if (failure_ == ScanFailure::Unreadable && !failed_folder_.empty()) {
    return Notice{"フォルダ「" + failed_folder_ + "」を読み終えられなかったので登録できません", "エラー",
                  ui::MsgIcon::Exclamation};
  }
  return ScanFailureNotice(failure_);
}

std::vector<std::string> DiskScan::ReportLines() const {
  std::vector<std::string> lines;
  if (wide_records_) {
    lines.push_back("file.dat と dir.dat に入りきらない分は wide.dat にだけあります (全 " +
                    std::to_string(dirs_found_) + " フォルダ・" + std::to_string(files_found_) +
                    " ファイルのうち、元の形式で読めるのは " + std::to_string(legacy_dirs_) + " フォルダ・" +
                    std::to_string(legacy_files_) + " ファイルで、長い名前や 2 GiB を超える大きさは切り詰めてあります)");
  }
  if (links_ > 0) {
    lines.push_back("シンボリックリンク " + std::to_string(links_) +
                    " 個はたどらずに、リンクそのものをファイルとして登録しました");
  }
  for (const auto& p : not_entered_) lines.push_back("別のファイルシステムなので中は登録していません: " + p);
  for (const auto& p : unreadable_) lines.push_back("開けなかったので空のフォルダとして登録しました: " + p);
  return lines;
}

void DiskScan::Fail(ScanFailure f, std::string error) {
  temp_.Remove(store_);
  failure_ = f;
  error_ = std::move(error);
  state_ = State::Failed;
}

void DiskScan::Cancel() {
  // A finished walk is left alone, so a late Cancel cannot touch an installed disk or hide a
  // failure.
  if (state_ != State::Running) return;
  temp_.Remove(store_);
  state_ = State::Cancelled;
}

}  // namespace vu::catalog
