// The running count and total of marked entries. They follow each toggled
// mark one step at a time and start again from zero at every refresh; the
// parent entry " <..>" never changes them.
#pragma once

#include <vector>

#include "filelist/listing.h"
#include "state/shared_state.h"

namespace vu {

void ResetTotals(SharedState& s);

// The list has just toggled the mark of `entry`, which is now `marked`.
void CountToggle(SharedState& s, const ListEntry& entry, bool marked);

// Select all or none. With `all_selected` set everything is unmarked and the
// totals go to zero; otherwise every entry counts (" <..>" included) and the
// total is the sum of all file sizes. Returns the new all-selected state.
bool SelectAllOrNone(SharedState& s, bool all_selected, const std::vector<ListEntry>& entries);

}  // namespace vu
