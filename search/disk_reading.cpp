#include "search/disk_reading.h"

#include <algorithm>

namespace vu::search {

bool DiskReading::Open(const catalog::CatalogStore& store, const SearchDisk& disk) {
  disk_ = disk.name;
  if (catalog::Status s = dirs_.Open(store, disk.name); !s) {
    NoteFault(s.error);
  } else {
    dirs_open_ = true;
    paths_.assign(static_cast<std::size_t>(dirs_.count()), std::string());
    path_known_.assign(paths_.size(), 0);
  }
  if (disk.file_count <= 0) return true;
  if (catalog::Status s = records_.Open(store, disk.name); !s) {
    NoteFault(s.error);
    return false;
  }
  readable_ = std::min(disk.file_count, records_.count());
  if (readable_ < disk.file_count) {
    NoteFault(disk.name + "/" + catalog::kFileRecordsFile + " には " + std::to_string(records_.count()) +
              " 件しかありません (索引では " + std::to_string(disk.file_count) + " 件)");
  }
  return true;
}

const std::string& DiskReading::Path(int dir_no) {
  static const std::string kNone;
  if (!dirs_open_) return kNone;
  std::lock_guard hold(*lock_);
  if (dir_no < 0 || dir_no >= static_cast<int>(paths_.size())) {
    std::string path;
    catalog::Status s = dirs_.DirectoryPath(dir_no, path);
    AddReason(s ? "ディレクトリ番号 " + std::to_string(dir_no) + " が範囲外です" : s.error);
    return kNone;
  }
  const auto i = static_cast<std::size_t>(dir_no);
  if (path_known_[i] == 0) {
    catalog::Status s = dirs_.DirectoryPath(dir_no, paths_[i]);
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
