// Scanning a catalogued disk again, keeping its titles: the catalog
// window's "再スキャン" and `zumora rescan`.
//
// Start reads the old disk under the writers' lock (its records, its index
// entry and the size and CRC-32 of every file of its folder) and lets the
// lock go; the walk is the registration's own (DiskScan, stopping before it
// installs) and runs without the lock, one folder a Step. The difference is
// then offered (rescan_diff.h). Take writes the new disk whole into a held
// temporary folder, as a scan writes it, takes the lock, refuses when the
// disk is no longer what Start read, and swaps the folders in one journalled
// change (SwapDiskFolderLocked). A rescan that does not end in Take changes
// nothing and leaves no temporary folder.
#pragma once

#include "catalog/catalog_changes.h"
#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "catalog/rescan_diff.h"
#include "catalog/status.h"
#include "catalog/temp_folder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vu::catalog {

// "再スキャンの間にディスクが変更されたので更新しませんでした".
Notice RescanChangedNotice();
// The question before titles are thrown away.
Notice LoseTitlesQuestion(int lost);

class RescanDisk {
 public:
  struct Params {
    std::string disk;
    std::string drive;  // "d:", the new root record's name
    std::string root;   // the folder catalogued as the root of the disk
  };

  enum class State {
    Idle,
    Running,    // walking
    Ready,      // walked: diff() is the difference
    Failed,
    Cancelled,
    Taken,      // the new disk is in the catalog
  };
  enum class TakeResult { Taken, Changed, Failed };

  RescanDisk(const CatalogStore& store, Params params, DiskScan::Lister lister = {}, DiskScan::SpaceQuery space = {});
  ~RescanDisk();  // a rescan not taken leaves nothing behind

  // Reads the old disk and makes the temporary folder. A disk that is not
  // there, or that CheckDisk does not pass, fails here (state Failed).
  Status Start();
  // One folder of the walk; the last one also compares. True while it goes on.
  bool Step();
  void Cancel();

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  // The message a window shows for a failed walk (the scan's own).
  std::optional<Notice> FailureNotice() const;
  std::string ProgressText() const;

  // Valid once state() is Ready.
  const RescanDiff& diff() const { return comparison_.diff; }
  // The old disk's entry and root record name, as Start read them.
  const DiskEntry& old_entry() const { return old_entry_; }
  const std::string& old_drive() const { return old_drive_; }

  // Writes and swaps in the new disk; `keep_lost` keeps the records whose
  // titles would be lost. Changed when another writer changed the disk
  // since Start; Failed with error().
  TakeResult Take(bool keep_lost);

  // Fixes the date the entry gets (tests).
  void set_today(std::string today) { today_ = std::move(today); }

 private:
  void Fail(std::string error);

  const CatalogStore& store_;
  Params params_;
  DiskScan::Lister lister_;
  DiskScan::SpaceQuery space_;
  std::unique_ptr<DiskScan> scan_;
  TempFolder temp_;
  DiskEntry old_entry_;
  std::string old_drive_;
  std::vector<NewFileSum> old_sums_;
  WideDisk old_disk_;
  bool old_wide_ = false;
  RescanComparison comparison_;
  State state_ = State::Idle;
  std::string error_;
  std::string today_;
};

}  // namespace vu::catalog
