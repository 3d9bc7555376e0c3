// One disk as both searches read it: its file.dat from record 1 to the
// index's FileCount, its dir.dat once for the directory paths of the rows,
// and the faults met on the way, each said once.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"
#include "catalog/record_files.h"
#include "catalog/wide_disk.h"
#include "search/search_types.h"

namespace vu::search {

class DiskReading {
 public:
  // Opens both record files. False when file.dat cannot be read at all; a
  // dir.dat that cannot be read is a fault, and every path is then "".
  bool Open(const catalog::CatalogStore& store, const SearchDisk& disk);

  // The same in parts, for a disk big enough to be read by several workers:
  // Begin, then CheckPart(i) for every i < parts (distinct parts at once),
  // then Finish, which gives what Open gives. A wide disk's sums and
  // records are checked in the parts; nothing is read from it before Finish
  // has found it sound. `store` must outlive Finish.
  void Begin(const catalog::CatalogStore& store, const SearchDisk& disk, int parts, bool copy_out = false);
  void CheckPart(int part);
  bool Finish();

  // Whether Begin found wide.dat and left its parts to check. A part may
  // then be checked in runs instead (catalog::WideView::Check), by a reader
  // that reads each run from `run` as soon as it is checked, while its
  // bytes are at hand (copied out of the files, with Begin's `copy_out`),
  // and holds back what it found until Finish has found the disk sound.
  bool checking() const { return checking_; }
  void PartRecords(int part, int& from, int& to) const { check_->PartRecords(part, from, to); }
  bool CheckUpTo(int part, int to, catalog::WideView::Check::Run& run) { return check_->CheckUpTo(part, to, run); }
  void EndPart(int part) { check_->EndPart(part); }

  // The records there are to read: FileCount, or fewer when file.dat is
  // shorter (a fault).
  int readable() const { return readable_; }
  catalog::FileRecordReader& records() { return records_; }

  // One record as `each` gets it: the file.dat bytes of a disk that is not
  // wide, else record n of its wide.dat.
  struct Record {
    const char* bytes = nullptr;
    const catalog::WideView* wide = nullptr;
    int n = 0;
  };

  // Runs `each(record)` over records 1 to readable(), in runs of
  // kRunRecords. `each` gives the status of decoding its record; a failure
  // is a fault that ends the disk there. After each run `end_run(records)`
  // hands over what the run found and returns false to stop (cancelled).
  static constexpr int kRunRecords = 1024;
  template <class Each, class EndRun>
  void ForEachRecord(Each each, EndRun end_run) {
    ForEachRecord(1, readable_, each, end_run);
  }

  // The same over records `from` to `to` alone (cut to readable()). Only a
  // wide disk's records, which cannot fail, may be read in pieces at once;
  // a failure ends its own piece alone.
  template <class Each, class EndRun>
  void ForEachRecord(int from, int to, Each each, EndRun end_run) {
    to = std::min(to, readable_);
    for (int first = from; first <= to; first += kRunRecords) {
      const int end = std::min(to, first + kRunRecords - 1);
      int n = first;
      const catalog::WideView* wide = records_.wide();
      for (; n <= end; ++n) {
        Record record{nullptr, wide, n};
        catalog::Status s = wide ? catalog::Status::Ok() : records_.ReadBytes(n, record.bytes);
        if (s) s = each(record);
        if (!s) {
          NoteFault(s.error + " (" + std::to_string(n) + " 件目)");
          break;
        }
      }
      if (!end_run(n - first) || n <= end) return;
    }
  }

  // Lets go of the records (a wide disk's mapped wide.dat) once no worker
  // reads them any more, so that each disk's pages are given back by the
  // worker that ends it rather than all at once at the end.
  void ReleaseRecords() { records_ = catalog::FileRecordReader(); }

  // The catalog path of directory `dir_no`, built once per directory; ""
  // (and a fault) when dir.dat cannot give it. Path and NoteFault may be
  // called from the workers of several pieces at once.
  const std::string& Path(int dir_no);

  void NoteFault(std::string reason);
  bool has_fault() const { return !reasons_.empty(); }
  DiskFault Fault() const;

 private:
  void AddReason(std::string reason);  // with lock_ held
  // Both readers opened on their own (`which`), or on the checked wide disk.
  bool OpenReaders(catalog::Records which, std::shared_ptr<const catalog::OpenedWide> wide = nullptr);

  std::string disk_;
  int file_count_ = 0;
  const catalog::CatalogStore* store_ = nullptr;
  std::unique_ptr<catalog::WideDiskCheck> check_;
  bool checking_ = false;  // Begin found wide.dat and left its parts to check
  catalog::FileRecordReader records_;
  catalog::DirRecordReader dirs_;
  bool dirs_open_ = false;
  int readable_ = 0;
  std::vector<std::string> paths_;
  std::vector<char> path_known_;  // 0 not built yet, 1 built, 2 cannot be built
  std::vector<std::string> reasons_;
  std::unique_ptr<std::mutex> lock_ = std::make_unique<std::mutex>();
};

// The faults of `disks` that have one, in their order.
std::vector<DiskFault> FaultsOf(const std::vector<DiskReading>& disks);

}  // namespace vu::search
