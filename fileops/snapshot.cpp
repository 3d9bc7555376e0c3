/*
 * Picks the names a file command works on from the list's rows and marks, and works out which row
 * becomes current once entries are gone.
 */
#include "fileops/snapshot.h"

#include <algorithm>

#include "filelist/listing.h"

namespace vu::fileops {

std::optional<std::vector<std::string>> TakeSnapshot(const std::vector<std::string>& entries,
                                                     const std::vector<int>& marked_rows,
                                                     int current_row, std::int64_t selected_count) {
  if (current_row < 0 || current_row >= static_cast<int>(entries.size())) return std::nullopt;
  const std::string& current = entries[static_cast<size_t>(current_row)];
  // The count, not marked_rows, decides which way is taken, so a count above 0 with no usable mark
  // gives an empty list rather than nullopt.
  if (selected_count == 0) {
    if (current == kParentEntry) return std::nullopt;
    return std::vector<std::string>{current};
  }
  std::vector<int> rows = marked_rows;
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> names;
  for (int r : rows) {
    if (r < 0 || r >= static_cast<int>(entries.size())) continue;
    if (entries[static_cast<size_t>(r)] != kParentEntry) names.push_back(entries[static_cast<size_t>(r)]);
  }
  return names;
}

ListPosition PositionAfterRemoval(int removed, int current, int top) {
  ListPosition p;
  // Row 10 with 3 removed becomes 7; with 12 removed it becomes 0.
  p.current = removed < current ? current - removed : 0;
  p.top = std::min(top, p.current);
  return p;
}

}  // namespace vu::fileops
