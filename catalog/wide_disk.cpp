/*
 * Opens a disk's wide.dat together with the record files it stamps, and reads or writes the files
 * of a disk's folder. WideDiskCheck carries the opening: Begin maps the files and notes faults,
 * the parts sum wide.dat and the stamped file records, and Finish joins the sums and picks the
 * fault to report. Faults are held in two places so that the order in which they are told doesn't
 * depend on the order in which they were found. ReadDiskTotals takes a shorter way and reads
 * wide.dat's header without summing its body.
 */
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
int Map(const CatalogStore& store, std::string_view disk, const char* file, fs::MappedFile& out,
        bool keep_descriptor = false) {
  std::string path;
  // A refused name must not come back as ENOENT, which callers take as a sign that the disk may
  // simply not be wide.
  if (!store.DiskFilePath(disk, file, path)) return EINVAL;
  return out.Open(path, keep_descriptor);
}

// The returned function refers to `file` and doesn't own it: the mapping has to stay open and at
// the same address until the last part has run.
CopyBytes CopyOutOf(const fs::MappedFile& file) {
  return [&file](std::uint64_t at, std::size_t n, char* out) { file.ReadAt(at, n, out); };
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
  // A short read, as from an empty or cut file, counts as no record at all.
  return got == static_cast<ssize_t>(rec.size()) ? rec : std::string();
}

// Called once wide.dat is known to be absent: Ok means the disk is simply not wide, Damaged that
// its root record says otherwise.
Status MissingOrNarrow(const CatalogStore& store, std::string_view disk) {
  if (HasWideMark(RootRecord(store, disk))) {
    return Damaged(disk, std::string(kWideFile) + " がありません (dir.dat のルートにはその印があります)");
  }
  return Status::Ok();
}

}  // namespace

Status OpenWideDisk(const CatalogStore& store, std::string_view disk, std::shared_ptr<const OpenedWide>& out,
                    const DiskEntry* entry) {
  WideDiskCheck check;
  // Finish runs even when Begin says false, since it is what hands out the status Begin kept.
  if (check.Begin(store, disk, 1, entry)) check.Part(0);
  return check.Finish(out);
}

bool WideDiskCheck::Begin(const CatalogStore& store, std::string_view disk, int parts, const DiskEntry* entry,
                          bool copy_out) {
  *this = WideDiskCheck();
  disk_ = std::string(disk);
  // Set over nothing at first: the parts call Sum even when late_ holds a fault, and the real
  // range is set below only when it doesn't.
  file_sum_.Begin({}, parts);
  if (Status s = CheckDiskName(disk); !s) {
    early_ = s;
    return false;
  }
  opened_ = std::make_shared<OpenedWide>();
  const std::string where = disk_ + "/" + kWideFile;
  if (int e = Map(store, disk, kWideFile, opened_->bytes, copy_out)) {
    // With opened_ empty, Finish returns early_ as it is; an Ok there gives the null disk of one
    // that is not wide.
    opened_.reset();
    early_ = e == ENOENT ? MissingOrNarrow(store, disk) : FileFailure(where, "開けません", e);
    return false;
  }
  // early_ stays Ok here and opened_ set, so Finish goes on to wide_.Finish, which returns the
  // fault.
  if (!wide_.Begin(opened_->bytes.bytes(), parts, where)) return false;
  if (copy_out) wide_.CopyThrough(CopyOutOf(opened_->bytes));

  // What comes after wide.dat's own checks is found now and told after them.
  DiskEntry found;
  if (!entry) {
    late_ = store.FindDiskEntry(disk, found);
    entry = &found;
  }
  for (auto [file, map] : {std::pair{kFileRecordsFile, &files_}, std::pair{kDirRecordsFile, &dirs_}}) {
    if (!late_) break;
    // Only file.dat is copied out by the parts and so may need its descriptor; dir.dat is summed
    // from the mapping in Finish.
    if (int e = Map(store, disk, file, *map, copy_out && map == &files_)) {
      late_ = FileFailure(disk_ + "/" + file, "開けません", e);
    }
  }
  // The header's stamp is used before the body's sum is checked: what is
  // found with a stamp the sum then refuses is never told.
  const LegacyStamp& stamp = wide_.legacy();
  if (late_) {
    if (Status s = CheckLegacyShape(stamp, files_.bytes(), dirs_.bytes(), *entry); !s) late_ = Damaged(disk, s.error);
  }
  if (late_) {
    file_sum_.Begin(StampedFileRecords(stamp, files_.bytes()), wide_.parts());
    if (copy_out) file_sum_.CopyThrough(CopyOutOf(files_));
  }
  return true;
}

void WideDiskCheck::Part(int part) {
  wide_.Part(part);
  file_sum_.Sum(part);
}

void WideDiskCheck::EndPart(int part) {
  wide_.EndPart(part);
  file_sum_.Sum(part);
}

// Call after every part has ended. `out` stays null on every fault, and wide.dat's own faults win
// over those of the index and the record files.
Status WideDiskCheck::Finish(std::shared_ptr<const OpenedWide>& out) {
  out.reset();
  if (!early_ || !opened_) return early_;
  if (Status s = wide_.Finish(opened_->view); !s) return s;
  // Must precede the sums below: with a fault in late_ the file records were never given to
  // file_sum_.
  if (!late_) return late_;
  if (Status s = CheckLegacySums(opened_->view.legacy(), file_sum_.Total(), dirs_.bytes()); !s) {
    return Damaged(disk_, s.error);
  }
  out = opened_;
  return Status::Ok();
}

Status ReadDiskTotals(const CatalogStore& store, const DiskEntry& entry, DiskTotals& out) {
  // The index's values stand for a disk that is not wide; they are also what `out` holds after a
  // failure.
  out = {entry.DirCount, entry.FileCount, entry.TotalBytes, entry.FreeBytes, false};
  if (Status s = CheckDiskName(entry.Name); !s) return s;
  fs::MappedFile wide;
  if (int e = Map(store, entry.Name, kWideFile, wide)) {
    if (e == ENOENT) return MissingOrNarrow(store, entry.Name);
    return FileFailure(entry.Name + "/" + kWideFile, "開けません", e);
  }
  WideHeader h;
  if (Status s = ReadWideHeader(wide.bytes(), h, entry.Name + "/" + kWideFile); !s) return s;
  // The stamp counts the root and the index doesn't: 3 folders in the index need a 4 in the stamp.
  if (h.legacy.dirs != static_cast<std::uint32_t>(entry.DirCount) + 1 ||
      h.legacy.files != static_cast<std::uint32_t>(entry.FileCount)) {
    return Damaged(entry.Name, "filebase.dat の DirCount と FileCount が wide.dat と合いません");
  }
  out = {h.dirs - 1, h.files, h.TotalBytes, h.FreeBytes, true};
  return Status::Ok();
}

// Stops at the first failure and leaves the files already written where they are; clearing the
// folder is up to the caller.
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
  // Flushing a file doesn't make its name in the folder durable, so the folder is flushed too,
  // after the last file is in it.
  if (int e = ops::SyncDir(store.PathOf(folder))) {
    return Status::Fail(StoreError::Io, std::string(folder) + ": ディスクに書き出せません (" + std::strerror(e) + ")");
  }
  return Status::Ok();
}

Status ApplyDiskTotals(const CatalogStore& store, DiskEntry& entry) {
  // Read into a local first, so that a failure leaves `entry` untouched.
  DiskTotals t;
  if (Status s = ReadDiskTotals(store, entry, t); !s) return s;
  entry.DirCount = t.DirCount;
  entry.FileCount = t.FileCount;
  entry.TotalBytes = t.TotalBytes;
  entry.FreeBytes = t.FreeBytes;
  return Status::Ok();
}

}  // namespace vu::catalog
