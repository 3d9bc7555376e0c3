// What the name search and the duplicate search have in common: the disks
// they read, the rows they give, their progress and the disks they could
// not read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/listing_export.h"

namespace vu::search {

// A hit: the file name, "ディスク名", "ディレクトリ" ("\" for a root, "" when
// the disk's dir.dat could not give it) and "タイトル".
using SearchRow = browse::SearchRow;

// A disk to read and its FileCount from the index: records 1 to
// file_count are read, stale ones after them never.
struct SearchDisk {
  std::string name;
  int file_count = 0;
};

// A disk that could not be read whole, and why; the records read before
// the fault still count.
struct DiskFault {
  std::string disk;
  std::string reason;
};

// Work done of the current phase. Percent is 0 to 100, 100 when there is
// nothing to do, and never goes back within a phase.
struct Progress {
  std::int64_t done = 0;
  std::int64_t total = 0;
  int Percent() const {
    if (total <= 0 || done >= total) return 100;
    return static_cast<int>(done * 100 / total);
  }
};

// What one Step of a search hands over.
struct SearchStep {
  std::vector<SearchRow> rows;  // the next rows in order
  Progress progress;
  bool finished = false;
};

// The lines of the box that ends a search with faults: each disk and why.
std::string FaultText(const std::vector<DiskFault>& faults);

}  // namespace vu::search
