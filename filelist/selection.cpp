/*
 * Keeps SelectedCount and SelectedBytes in the shared state in step with the list's marks, by
 * single toggles or all at once.
 */
#include "filelist/selection.h"

namespace vu {

void ResetTotals(SharedState& s) {
  s.SelectedCount = 0;
  s.SelectedBytes = 0;
}

void CountToggle(SharedState& s, const ListEntry& entry, bool marked) {
  if (entry.text == kParentEntry) return;
  int sign = marked ? 1 : -1;
  s.SelectedCount += sign;
  // The size is made signed first, so that unmarking subtracts instead of multiplying in unsigned
  // arithmetic.
  if (!entry.is_dir) s.SelectedBytes += sign * static_cast<std::int64_t>(entry.size);
}

bool SelectAllOrNone(SharedState& s, bool all_selected, const std::vector<ListEntry>& entries) {
  if (all_selected) {
    ResetTotals(s);
    return false;
  }
  s.SelectedCount = static_cast<std::int64_t>(entries.size());
  s.SelectedBytes = 0;
  for (const auto& e : entries) {
    if (!e.is_dir) s.SelectedBytes += static_cast<std::int64_t>(e.size);
  }
  return true;
}

}  // namespace vu
