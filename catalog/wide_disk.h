// Where a reader learns whether a disk is wide and gets its wide.dat: the
// record readers (record_files.h) open every disk through here, so every
// reader of the catalog sees a wide disk whole, and ReadDiskTotals gives the
// counts and bytes the catalog window and the searches show.
//
// A disk is wide when its folder holds wide.dat. That file must be sound
// (WideView) and agree with the record files beside it (their stamp) and
// with the index's counts; a root record that carries the mark without
// wide.dat beside it is a disk that lost it. Either fault makes the disk
// Damaged, never a silently smaller disk.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/disk_layout.h"
#include "catalog/records.h"
#include "catalog/status.h"
#include "catalog/wide_file.h"
#include "platform/fs/mapped_file.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vu::catalog {

struct OpenedWide {
  fs::MappedFile bytes;
  WideView view;
};

// `out` is null for a disk that is not wide. `entry`, when given, is the
// disk's index entry, whose counts must be the record files' (else the
// index is read for it).
Status OpenWideDisk(const CatalogStore& store, std::string_view disk, std::shared_ptr<const OpenedWide>& out,
                    const DiskEntry* entry = nullptr);

// OpenWideDisk's work in parts, for a reader that spreads a big disk's
// checks over threads: Begin maps the files and checks what is quick,
// Part(i) for every i < parts() (distinct parts at once) sums and checks a
// share of wide.dat and of the file.dat records it stamps, and Finish gives
// what OpenWideDisk gives, with the same status.
class WideDiskCheck {
 public:
  // `parts` at least one. False when the disk is not wide or is refused
  // before any part: Finish then gives the status (Ok and a null disk for
  // one that is not wide). `copy_out`: the parts copy the files' bytes out
  // (fs::MappedFile::ReadAt) rather than fault the mapped pages in, for a
  // reader that reads the records of each run from the copy.
  bool Begin(const CatalogStore& store, std::string_view disk, int parts, const DiskEntry* entry = nullptr,
             bool copy_out = false);
  int parts() const { return wide_.parts(); }
  void Part(int part);
  // Part in runs, as WideView::Check has it: EndPart also sums the part's
  // share of the record files.
  void PartRecords(int part, int& from, int& to) const { wide_.PartRecords(part, from, to); }
  bool CheckUpTo(int part, int to, WideView::Check::Run& run) { return wide_.CheckUpTo(part, to, run); }
  void EndPart(int part);
  // wide.dat before its parts are checked (WideView::Check::unchecked).
  const WideView& unchecked() const { return wide_.unchecked(); }
  Status Finish(std::shared_ptr<const OpenedWide>& out);

 private:
  std::string disk_;
  std::shared_ptr<OpenedWide> opened_;
  WideView::Check wide_;
  Status early_;  // what ends the check before its parts
  Status late_;   // the first fault of the index or the record files, told after wide.dat's own
  fs::MappedFile files_, dirs_;
  Crc32Parts file_sum_;
};

// The true size of a disk: the index entry's values for a disk that is not
// wide, wide.dat's header for one that is.
struct DiskTotals {
  int DirCount = 0;  // folders besides the root
  int FileCount = 0;
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;
  bool wide = false;
};
Status ReadDiskTotals(const CatalogStore& store, const DiskEntry& entry, DiskTotals& out);
// The entry with its counts and bytes replaced by the true ones.
Status ApplyDiskTotals(const CatalogStore& store, DiskEntry& entry);

// Writes a disk's files, each flushed, into `folder` of the data directory
// (a temporary folder that InstallDisk then makes the disk's), and flushes
// the folder.
Status WriteDiskFiles(const CatalogStore& store, std::string_view folder, const DiskFiles& files);

}  // namespace vu::catalog
