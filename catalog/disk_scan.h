// Registering a disk: the checks on the genre and the disk name, the disk's
// folder, and DiskScan, the breadth-first walk that writes the disk's
// file.dat and dir.dat and appends its index entry.
//
// The scan window, the tests and `zumora scan` drive the same DiskScan: each
// Step() scans exactly one directory. The disk is seen as it is: entries
// are read with lstat, a symbolic link is a file of its own size and never
// followed, a FIFO, socket or device a file of size 0 that is never opened,
// a folder of another file system than the root is recorded and not
// entered, and a folder that cannot be opened is recorded empty. The records go into a temporary folder
// (temp_folder.h) that becomes the disk's folder, together with its index
// entry, only as the last step (InstallDisk). A walk that does not finish
// (cancelled, the drive gone, a directory that cannot be listed, the limits
// of the record format, a failed write) removes the temporary folder, and a
// walk that is killed leaves one that the next recovery removes.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/record_files.h"
#include "catalog/records.h"
#include "catalog/status.h"
#include "catalog/temp_folder.h"
#include "catalog/wide_file.h"
#include "platform/fs/fs.h"
#include "platform/ui/message_box.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vu::catalog {

// The genre that stands for all genres together and can never be a genre.
inline constexpr const char* kAllGenres = "<<すべて>>";

// The format's limits: directories besides the root, and file records.
inline constexpr int kMaxScanDirs = 2000;
inline constexpr int kMaxScanFiles = kMaxRecordNumber;

// A message box the caller shows (the windows) or prints (`zumora`).
struct Notice {
  std::string text;
  std::string title;
  ui::MsgIcon icon = ui::MsgIcon::None;
};

// The forbidden-character message, shared with renaming.
Notice ForbiddenNameNotice();
// "同じタイトル名は使えません".
Notice DuplicateNameNotice();

// True when `name` (already converted to half-width) holds none of
// * ? \ / : , ; < > | and the double quote. "." and ".." are refused as well:
// they can never be a folder of their own. So is a name with a character
// that code page 932 cannot hold: the index would keep it as "?" and no
// longer name the disk's folder.
bool IsValidDiskName(std::string_view name);

// Whether a disk name that comes from outside the window (an exported
// disk's base.dat, an online log, a command's --title) may name a new disk:
// IsValidDiskName, CheckDiskName, no control character, and at most
// kMaxDiskNameBytes bytes as a folder name. Otherwise the notice that names
// the cause: a line end, a control character (by its code), a character
// code page 932 does not hold (bytes that are none decode to one), the
// forbidden-character message, or one about the length.
inline constexpr std::size_t kMaxDiskNameBytes = 255;
std::optional<Notice> IncomingDiskNameNotice(std::string_view name);

// The registration's refusals of a genre: empty, or the reserved
// "<<すべて>>". Also for a genre given to an import.
std::optional<Notice> GenreNotice(std::string_view genre);

// Steps before the scan: the genre and the typed title (which is converted to
// half-width here). On success `name` is the disk name; otherwise the notice
// to show, and nothing has been created.
std::optional<Notice> CheckRegistration(std::string_view genre, std::string_view title, std::string& name);

// Whether a new disk may take `name`: Exists when a disk or a folder of the
// data directory has it ("同じタイトル名は使えません"). Nothing is created;
// the name is taken for good only when the scan installs the disk.
enum class FolderResult { Free, Exists, Failed };
FolderResult CheckDiskFolderFree(const CatalogStore& store, std::string_view name, std::string* error = nullptr);
// The same for many names in a row (the libraries of a log): the index is
// read at the first check that needs it and kept in `index`, to which the
// caller adds each disk it makes.
struct IndexNames {
  bool read = false;
  std::unordered_set<std::string> names;
};
FolderResult CheckDiskFolderFree(const CatalogStore& store, std::string_view name, IndexNames& index,
                                 std::string* error = nullptr);

// 32-bit fields hold at most 2147483647; larger values are recorded as that.
std::int32_t ClampToInt32(std::uint64_t v);

// "yy/mm/dd" of a modification time, local time.
std::string ShortDate(std::int64_t mtime);
// Today as "yyyy/mm/dd", local time.
std::string TodayText();

enum class ScanFailure {
  None,
  NotReady,      // the drive is not ready or a directory is gone: the disk was removed
  TooManyDirs,   // more than kMaxScanDirs directories
  TooManyFiles,  // more than kMaxScanFiles files
  Unreadable,    // the root cannot be opened, or a listing failed part-way
  WriteFailed,   // the record files or the index could not be written
  NameTaken,     // another disk took the name while the walk ran
  Busy,          // another program was changing the catalog at the end
  Refused,       // a change journal that cannot be used waits for zumora repair
};

// The message a window shows for a failure; none for the failures the user
// is not told about (a failed write) and for Unreadable, whose message
// names the folder (DiskScan::FailureNotice).
std::optional<Notice> ScanFailureNotice(ScanFailure f);

class DiskScan {
 public:
  struct Params {
    std::string name;    // disk name (CheckDiskFolderFree)
    std::string genre;
    std::string drive;   // "d:", the root record's name
    std::string root;    // the folder catalogued as the root of the disk
    // False for a walk whose disk the caller writes itself (a rescan): no
    // temporary folder is made, nothing is written, and Done leaves the
    // disk found in disk().
    bool install = true;
  };

  // Lists one folder of the walk (fs::ScanLister by default).
  using Lister = std::function<fs::ScanOutcome(const fs::ScanDir& dir, std::vector<fs::DirEntry>& out)>;
  // Capacity and free space of the drive, nullopt when it cannot be measured.
  using SpaceQuery = std::function<std::optional<std::pair<std::uint64_t, std::uint64_t>>()>;

  enum class State { Running, Done, Failed, Cancelled };

  // `lister` lists a directory (fs::ScanLister when empty); `space`
  // measures the drive (its letter's DriveTable space when empty).
  DiskScan(const CatalogStore& store, Params params, Lister lister = {}, SpaceQuery space = {});
  ~DiskScan();  // a walk not finished is cancelled
  DiskScan(const DiskScan&) = delete;
  DiskScan& operator=(const DiskScan&) = delete;

  // Makes the temporary folder; a failure ends the walk at once (state
  // Failed). The records are gathered in memory and written into it, as
  // BuildDiskFiles lays them out, when the walk is over.
  void Start();

  // Scans one directory; the last one also writes dir.dat and runs
  // FinishScan. Returns true while the walk goes on.
  bool Step();

  // Stops the walk and removes the temporary folder; nothing reaches the index.
  void Cancel();

  State state() const { return state_; }
  ScanFailure failure() const { return failure_; }
  // What went wrong, for the command line.
  const std::string& error() const { return error_; }
  // The message a window shows for the failure, if any (ScanFailureNotice,
  // or for Unreadable one that names the folder).
  std::optional<Notice> FailureNotice() const;

  // What a finished walk tells besides its counts, a line each: what only
  // wide.dat holds (unless only the drive's bytes passed 2 GiB), how many
  // links were recorded as files, the folders of other file systems that
  // were not entered, the folders that could not be opened (recorded empty).
  std::vector<std::string> ReportLines() const;
  int LinksRecorded() const { return links_; }
  const std::vector<std::string>& FoldersNotEntered() const { return not_entered_; }
  const std::vector<std::string>& FoldersUnreadable() const { return unreadable_; }

  int DirsFound() const { return dirs_found_; }
  int FilesFound() const { return files_found_; }
  // "読み込み中です (n)", the progress text.
  std::string ProgressText() const;

  // The entry appended to the index (valid once state() is Done).
  const DiskEntry& entry() const { return entry_; }
  // Whether the disk went beyond the record files and got wide.dat.
  bool wide() const { return wide_; }
  // The disk found, folders and bytes included, handed over once (when
  // state() is Done for a walk that does not install).
  WideDisk TakeDisk() { return std::move(disk_); }

  // Fixes the registration date (tests).
  void set_today(std::string today) { today_ = std::move(today); }

 private:
  void ScanTimerTick();
  // Lists the folder being scanned into listing_ (nothing for one not to be
  // entered or that cannot be opened); false when the walk failed.
  bool ListFolder(const std::string& path);
  void FinishScan();
  void Fail(ScanFailure f, std::string error);
  std::string PathOf(int dir) const;

  const CatalogStore& store_;
  Params params_;
  Lister lister_;
  SpaceQuery space_;
  TempFolder temp_;
  WideDisk disk_;  // the files found so far; the folders at the end
  bool wide_ = false;
  bool wide_records_ = false;  // wide for more than the drive's bytes
  int legacy_dirs_ = 0, legacy_files_ = 0;

  std::vector<std::string> dir_names_;   // UTF-8 names as recorded, by directory number
  std::vector<std::string> dir_raw_;     // names as on disk, for the paths
  std::vector<int> parent_of_;
  std::vector<int> dir_end_;             // LastFile of each scanned directory
  std::vector<char> enter_;              // whether the walk lists it (same file system)
  std::uint64_t root_device_ = 0;
  int links_ = 0;
  std::vector<std::string> not_entered_;
  std::vector<std::string> unreadable_;
  std::string failed_folder_;            // the folder of an Unreadable failure
  int dirs_found_ = 0;
  int files_found_ = 0;
  int scan_index_ = 0;
  int level_end_ = 0;
  int depth_ = 1;
  bool subdir_seen_ = false;

  std::vector<fs::DirEntry> listing_;
  State state_ = State::Running;
  bool started_ = false;
  ScanFailure failure_ = ScanFailure::None;
  std::string error_;
  std::string today_;
  DiskEntry entry_;
};

}  // namespace vu::catalog
