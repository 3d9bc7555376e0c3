/*
 * Turns a catalogued disk's directory records into a tree and its file records into rows.
 * OpenDiskView fills two parallel arrays, nodes and dir_end, in which index n is directory n,
 * while a position passed to the other functions is n + 1. RangeOf computes a range from dir_end
 * without judging it; CheckRange says whether it can be listed, so a position should be checked
 * before its range goes to ReadRows.
 */
#include "browse/disk_view.h"

#include "catalog/record_files.h"

namespace vu::browse {

using catalog::Status;
using catalog::StoreError;

Status OpenDiskView(const catalog::CatalogStore& store, const catalog::DiskEntry& entry, DiskView& out) {
  out = DiskView{};
  catalog::DirRecordReader dirs;
  if (Status s = dirs.Open(store, entry.Name); !s) return s;
  catalog::DirRecord root;
  if (Status s = dirs.Read(1, root); !s) return s;
  out.nodes.push_back({0, 0, "Root"});
  out.dir_end.push_back(root.LastFile);

  const std::string where = entry.Name + "/" + catalog::kDirRecordsFile;
  // DirCount leaves out the root, hence the + 1. A refused count still returns Ok, with the root
  // as the only node and the reason in stop.
  if (entry.DirCount < 0 || (!dirs.wide() && entry.DirCount + 1 > catalog::kMaxDirRecords)) {
    out.stop = entry.Name + ": 索引の DirCount " + std::to_string(entry.DirCount) + " は 1 ディスクの上限 " +
               std::to_string(catalog::kMaxDirRecords - 1) + " を超えています";
    return Status::Ok();
  }
  // Record 1 is the root, so with DirCount 2 the loop reads records 2 and 3 as directories 1 and
  // 2.
  for (int r = 2; r <= entry.DirCount + 1; ++r) {
    const std::string at = where + " の " + std::to_string(r) + " 件目";
    if (r > dirs.count()) {
      out.stop = where + " には " + std::to_string(dirs.count()) + " 件しかありません (索引の DirCount " +
                 std::to_string(entry.DirCount) + ")";
      break;
    }
    catalog::DirRecord d;
    if (Status s = dirs.Read(r, d); !s) {
      out.stop = s.error;
      break;
    }
    // A parent not below its child could only be a damaged file, and no
    // node can hang under a node that is not there yet.
    if (d.Parent < 0 || d.Parent >= r - 1) {
      out.stop = at + ": 親ディレクトリの番号 " + std::to_string(d.Parent) + " が自分の番号 " + std::to_string(r - 1) +
                 " より小さくありません";
      break;
    }
    // A bad record ends the loop instead of being skipped, which keeps r - 1 equal to the index
    // the node gets here.
    out.nodes.push_back({r - 1, d.Parent, d.Name});
    out.dir_end.push_back(d.LastFile);
  }
  return Status::Ok();
}

// With dir_end {3, 3, 8}, position 1 gives 1..3, position 2 gives 4..3, which is empty, and
// position 3 gives 4..8. A position past the end gives the empty default, and one below 1 counts
// as the root.
RecordRange RangeOf(const DiskView& view, int position) {
  if (view.dir_end.empty()) return {};
  if (position < 2) return {1, view.dir_end[0]};
  const auto p = static_cast<std::size_t>(position);
  if (p > view.dir_end.size()) return {};
  return {view.dir_end[p - 2] + 1, view.dir_end[p - 1]};
}

Status CheckRange(const DiskView& view, int position, int file_count) {
  if (view.dir_end.empty() || position < 1 || static_cast<std::size_t>(position) > view.dir_end.size()) {
    return Status::Fail(StoreError::NotFound, "ディレクトリ " + std::to_string(position - 1) + " はありません");
  }
  const int dir = position - 1;
  const int before = dir == 0 ? 0 : view.dir_end[static_cast<std::size_t>(dir - 1)];
  const int last = view.dir_end[static_cast<std::size_t>(dir)];
  const std::string what = "ディレクトリ " + std::to_string(dir) + " の LastFile (" + std::to_string(last) + ")";
  // With dir_end {3, 2, 8}, position 2 fails because 2 is below 3, while position 3 passes if the
  // disk has at least 8 files.
  if (before < 0 || last < before) {
    return Status::Fail(StoreError::Damaged, what + " が前のディレクトリの LastFile (" + std::to_string(before) +
                                                 ") より小さくなっています");
  }
  if (last > file_count) {
    return Status::Fail(StoreError::Damaged, what + " がファイル数 (" + std::to_string(file_count) + ") を超えています");
  }
  return Status::Ok();
}

Status ReadRows(const catalog::CatalogStore& store, std::string_view disk, RecordRange range,
                const std::function<bool(std::string_view)>& shown, std::vector<FileRow>& out) {
  out.clear();
  // An empty directory succeeds before file.dat is opened, so it lists even when that file is
  // missing.
  if (range.last < range.first) return Status::Ok();
  catalog::FileRecordReader files;
  if (Status s = files.Open(store, disk); !s) return s;
  out.reserve(static_cast<std::size_t>(range.last - range.first + 1));
  catalog::FileRecord r;
  for (int n = range.first; n <= range.last; ++n) {
    if (Status s = files.Read(n, r); !s) return s;
    if (shown && !shown(r.Name)) continue;
    // Keeps the number in file.dat, not the row's place in the list, so numbers have gaps where
    // the filter drops names.
    out.push_back({n, std::move(r.Name), std::move(r.Title), std::move(r.Date), r.Size});
  }
  return Status::Ok();
}

}  // namespace vu::browse
