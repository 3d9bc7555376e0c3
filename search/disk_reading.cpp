/*
 * Opens one disk's record readers, over its wide.dat once that has passed the check or directly
 * otherwise, and gathers the reasons for what could not be read. Begin, CheckPart and Finish run
 * in that order, since Finish drops the check. Path then builds directory paths on demand, under
 * the lock it shares with NoteFault because both may add reasons.
 */
#include "search/disk_reading.h"

#include <algorithm>

namespace vu::search {

bool DiskReading::Open(const catalog::CatalogStore& store, const SearchDisk& disk) {
  Begin(store, disk, 1);
  CheckPart(0);
  return Finish();
}

void DiskReading::Begin(const catalog::CatalogStore& store, const SearchDisk& disk, int parts, bool copy_out) {
  disk_ = disk.name;
  file_count_ = disk.file_count;
  store_ = &store;
  check_ = std::make_unique<catalog::WideDiskCheck>();
  checking_ = check_->Begin(store, disk.name, parts, nullptr, copy_out);
}

void DiskReading::CheckPart(int part) {
  if (checking_) check_->Part(part);
}

bool DiskReading::Finish() {
  std::shared_ptr<const catalog::OpenedWide> wide;
  const catalog::Status s = check_->Finish(wide);
  check_.reset();
  if (wide) return OpenReaders(catalog::Records::Whole, std::move(wide));
  if (s && !checking_) return OpenReaders(catalog::Records::AsStored);  // not wide
  if (!checking_) return OpenReaders(catalog::Records::Whole);  // each reader says what it meets
  // wide.dat refused: both readers would give its fault.
  NoteFault(s.error);
  // With no records expected, the disk still counts as opened, though its fault is kept.
  return file_count_ <= 0;
}

bool DiskReading::OpenReaders(catalog::Records which, std::shared_ptr<const catalog::OpenedWide> wide) {
  const catalog::CatalogStore& store = *store_;
  catalog::Status s;
  if (wide) {
    dirs_.OpenWide(*wide, disk_);
  } else {
    s = dirs_.Open(store, disk_, which);
  }
  if (!s) {
    // Not a reason to stop: the file records can be read without paths, and dirs_open_ stays
    // false.
    NoteFault(s.error);
  } else {
    dirs_open_ = true;
    paths_.assign(static_cast<std::size_t>(dirs_.count()), std::string());
    path_known_.assign(paths_.size(), 0);
  }
  if (file_count_ <= 0) return true;
  if (wide) {
    records_.OpenWide(std::move(wide), disk_);
  } else if (s = records_.Open(store, disk_, which); !s) {
    NoteFault(s.error);
    return false;
  }
  // With 100 files in the index and 80 records in file.dat, 80 are read, the shortage is noted and
  // the result is still true.
  readable_ = std::min(file_count_, records_.count());
  if (readable_ < file_count_) {
    NoteFault(disk_ + "/" + catalog::kFileRecordsFile + " には " + std::to_string(records_.count()) +
              " 件しかありません (索引では " + std::to_string(file_count_) + " 件)");
  }
  return true;
}

const std::string& DiskReading::Path(int dir_no) {
  static const std::string kNone;
  if (!dirs_open_) return kNone;
  // Held while a path is built, so two workers never fill the same entry. The reference returned
  // outlives the lock because paths_ keeps its size after opening.
  std::lock_guard hold(*lock_);
  if (dir_no < 0 || dir_no >= static_cast<int>(paths_.size())) {
    std::string path;
    catalog::Status s = dirs_.DirectoryPath(dir_no, path);
    // AddReason, not NoteFault: the lock is already held and is not recursive.
    AddReason(s ? "ディレクトリ番号 " + std::to_string(dir_no) + " が範囲外です" : s.error);
    return kNone;
  }
  const auto i = static_cast<std::size_t>(dir_no);
  if (path_known_[i] == 0) {
    catalog::Status s = dirs_.DirectoryPath(dir_no, paths_[i]);
    // A failure is remembered as 2, so later calls return the empty path without trying again.
    path_known_[i] = s ? 1 : 2;
    if (!s) {
      paths_[i].clear();
      AddReason(s.error);
    }
  }
  return paths_[i];
}

void DiskReading::NoteFault(std::string reason) {
  std::lock_guard hold(*lock_);
  AddReason(std::move(reason));
}

void DiskReading::AddReason(std::string reason) {
  if (std::find(reasons_.begin(), reasons_.end(), reason) == reasons_.end()) reasons_.push_back(std::move(reason));
}

// Reads the reasons without the lock, so it belongs after the workers have finished with the disk.
DiskFault DiskReading::Fault() const {
  DiskFault f{disk_, {}};
  for (const auto& r : reasons_) {
    if (!f.reason.empty()) f.reason += " / ";
    f.reason += r;
  }
  return f;
}

std::vector<DiskFault> FaultsOf(const std::vector<DiskReading>& disks) {
  std::vector<DiskFault> out;
  for (const auto& d : disks) {
    if (d.has_fault()) out.push_back(d.Fault());
  }
  return out;
}

std::string FaultText(const std::vector<DiskFault>& faults) {
  std::string out = "次のディスクは最後まで読めませんでした。読めた分だけを表示しています。\n";
  for (const auto& f : faults) out += "\n" + f.disk + ": " + f.reason;
  return out;
}

}  // namespace vu::search
