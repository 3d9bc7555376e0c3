// The selection snapshot every file command starts from, and where the
// list's current row goes when the entries it worked on leave the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vu::fileops {

// The marked entries in list order without " <..>" when anything is marked
// (`selected_count` > 0), else the current entry alone. nullopt when there
// is nothing to work on: nothing marked and " <..>" (or no entry) current.
std::optional<std::vector<std::string>> TakeSnapshot(const std::vector<std::string>& entries,
                                                     const std::vector<int>& marked_rows,
                                                     int current_row, std::int64_t selected_count);

struct ListPosition {
  int top = 0;
  int current = 0;
};

// With `removed` entries gone and row `current` current: current - removed
// when that stays above 0, else 0; the top row no lower than that.
ListPosition PositionAfterRemoval(int removed, int current, int top);

}  // namespace vu::fileops
