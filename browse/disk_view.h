// What the disk browser shows of one catalogued disk: its directory tree in
// dir.dat order, the last file record of each directory (DirEnd), the record
// range of a tree position, and the file rows of a range.
//
// Opening reads dir.dat once. It stops at the first record it cannot use
// (unreadable, a parent that is not below its child, a count the format
// cannot hold) and keeps the nodes before it, saying what stopped it and
// where; the window shows that under "データファイルが見つかりません". A
// directory whose LastFile goes down or past FileCount cannot be listed
// ("データが表示できません"); the others still browse.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vu::browse {

struct TreeNode {
  int dir_no = 0;      // 0 for the root
  int parent = 0;      // the parent's directory number (the root: 0)
  std::string name;    // "Root" for the root
};

struct DiskView {
  std::vector<TreeNode> nodes;  // nodes[n] is directory n, in dir.dat order
  std::vector<int> dir_end;     // DirEnd: dir_end[n] is directory n's LastFile
  std::string stop;             // why the opening stopped early, "" when it read every record

  bool whole() const { return stop.empty(); }
};

// Reads the disk's dir.dat for the entry's DirCount + 1 records. Fails
// (nothing to show) when the folder or dir.dat is missing or holds no root;
// a later record that cannot be used ends the tree there (`stop`).
catalog::Status OpenDiskView(const catalog::CatalogStore& store, const catalog::DiskEntry& entry, DiskView& out);

// The record range of the node at `position` (1 for the root, n + 1 for
// directory n): first..last, empty when last < first.
struct RecordRange {
  int first = 1;
  int last = 0;
  bool operator==(const RecordRange&) const = default;
};
RecordRange RangeOf(const DiskView& view, int position);

// Damaged when the range cannot be listed: LastFile going down from the
// directory before, or past the disk's FileCount.
catalog::Status CheckRange(const DiskView& view, int position, int file_count);

struct FileRow {
  int record = 0;     // its number in file.dat
  std::string name;
  std::string title;
  std::string date;
  std::int64_t size = 0;
};

// The rows of records first..last whose names `shown` accepts (all when it
// is empty), in record order. Fails when file.dat is missing or shorter than
// the range; `out` then holds the rows read before the failure.
catalog::Status ReadRows(const catalog::CatalogStore& store, std::string_view disk, RecordRange range,
                         const std::function<bool(std::string_view)>& shown, std::vector<FileRow>& out);

}  // namespace vu::browse
