#include "catalog/wide_disk.h"

#include "catalog/disk_layout.h"
#include "catalog/store_ops.h"
#include "platform/fs/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vu::catalog {
namespace {

Status Damaged(std::string_view disk, const std::string& what) {
  return Status::Fail(StoreError::Damaged, std::string(disk) + ": " + what);
}

// 0 with `out` mapped; ENOENT when the file is not there.
int Map(const CatalogStore& store, std::string_view disk, const char* file, fs::MappedFile& out) {
  std::string path;
  if (!store.DiskFilePath(disk, file, path)) return EINVAL;
  return out.Open(path);
}

// The first record of dir.dat, "" when it cannot be read.
std::string RootRecord(const CatalogStore& store, std::string_view disk) {
  std::string path;
  if (!store.DiskFilePath(disk, kDirRecordsFile, path)) return {};
  int err = 0;
  const int fd = fs::OpenRegularFile(path, O_RDONLY, err);
  if (fd < 0) return {};
  std::string rec(kDirRecordSize, '\0');
  const ssize_t got = ::pread(fd, rec.data(), rec.size(), 0);
  ::close(fd);
  return got == static_cast<ssize_t>(rec.size()) ? rec : std::string();
}

Status MissingOrNarrow(const CatalogStore& store, std::string_view disk) {
  if (HasWideMark(RootRecord(store, disk))) {
    return Damaged(disk, std::string(kWideFile) + " がありません (dir.dat のルートにはその印があります)");
  }
  return Status::Ok();
}

}  // namespace

Status OpenWideDisk(const CatalogStore& store, std::string_view disk, std::shared_ptr<const OpenedWide>& out,
                    const DiskEntry* entry) {
  out.reset();
  if (Status s = CheckDiskName(disk); !s) return s;
  auto opened = std::make_shared<OpenedWide>();
  const std::string where = std::string(disk) + "/" + kWideFile;
  if (int e = Map(store, disk, kWideFile, opened->bytes)) {
    if (e == ENOENT) return MissingOrNarrow(store, disk);
    return FileFailure(where, "開けません", e);
  }
  if (Status s = opened->view.Open(opened->bytes.bytes(), where); !s) return s;

  DiskEntry found;
  if (!entry) {
    if (Status s = store.FindDiskEntry(disk, found); !s) return s;
    entry = &found;
  }
  fs::MappedFile files, dirs;
  for (auto [file, map] : {std::pair{kFileRecordsFile, &files}, std::pair{kDirRecordsFile, &dirs}}) {
    if (int e = Map(store, disk, file, *map)) {
      return FileFailure(std::string(disk) + "/" + file, "開けません", e);
    }
  }
  if (Status s = CheckLegacyFiles(opened->view, files.bytes(), dirs.bytes(), *entry, false); !s) {
    return Damaged(disk, s.error);
  }
  out = std::move(opened);
  return Status::Ok();
}

Status ReadDiskTotals(const CatalogStore& store, const DiskEntry& entry, DiskTotals& out) {
  out = {entry.DirCount, entry.FileCount, entry.TotalBytes, entry.FreeBytes, false};
  if (Status s = CheckDiskName(entry.Name); !s) return s;
  fs::MappedFile wide;
  if (int e = Map(store, entry.Name, kWideFile, wide)) {
    if (e == ENOENT) return MissingOrNarrow(store, entry.Name);
    return FileFailure(entry.Name + "/" + kWideFile, "開けません", e);
  }
  WideHeader h;
  if (Status s = ReadWideHeader(wide.bytes(), h, entry.Name + "/" + kWideFile); !s) return s;
  if (h.legacy.dirs != static_cast<std::uint32_t>(entry.DirCount) + 1 ||
      h.legacy.files != static_cast<std::uint32_t>(entry.FileCount)) {
    return Damaged(entry.Name, "filebase.dat の DirCount と FileCount が wide.dat と合いません");
  }
  out = {h.dirs - 1, h.files, h.TotalBytes, h.FreeBytes, true};
  return Status::Ok();
}

Status WriteDiskFiles(const CatalogStore& store, std::string_view folder, const DiskFiles& files) {
  const std::pair<const char*, const std::string*> parts[] = {
      {kFileRecordsFile, &files.file_dat}, {kDirRecordsFile, &files.dir_dat}, {kWideFile, &files.wide_dat}};
  for (const auto& [name, bytes] : parts) {
    if (bytes == &files.wide_dat && !files.wide()) continue;
    std::string path;
    if (Status s = store.DiskFilePath(folder, name, path); !s) return s;
    if (int e = ops::WriteFile(path, *bytes)) {
      return FileFailure(std::string(folder) + "/" + name, "書き込めません", e);
    }
  }
  if (int e = ops::SyncDir(store.PathOf(folder))) {
    return Status::Fail(StoreError::Io, std::string(folder) + ": ディスクに書き出せません (" + std::strerror(e) + ")");
  }
  return Status::Ok();
}

Status ApplyDiskTotals(const CatalogStore& store, DiskEntry& entry) {
  DiskTotals t;
  if (Status s = ReadDiskTotals(store, entry, t); !s) return s;
  entry.DirCount = t.DirCount;
  entry.FileCount = t.FileCount;
  entry.TotalBytes = t.TotalBytes;
  entry.FreeBytes = t.FreeBytes;
  return Status::Ok();
}

}  // namespace vu::catalog
