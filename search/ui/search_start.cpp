/*
 * Gathers what a result window needs before its search starts, from the working catalog, the
 * shared state and the processor count.
 */
#include "search/ui/search_start.h"

#include <algorithm>
#include <thread>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_store.h"
#include "catalog/journal.h"
#include "catalog/ui/catalog_window.h"
#include "state/shared_state.h"

namespace vu {

std::string PendingChangeText() {
  if (!catalog::RecoveryPending(WorkingCatalog())) return {};
  return std::string("カタログの変更が途中で止まっています (") + catalog::kJournalFile +
         ")。カタログの画面を開き直すか zumora repair で直してから検索してください。";
}

std::vector<search::SearchDisk> SelectedSearchDisks() {
  const auto& s = Shared();
  std::vector<search::SearchDisk> disks;
  for (int i = 0; i < s.SelectedDiskCount && i < static_cast<int>(s.SelectedDisks.size()); ++i) {
    // A disk without a count at its position gets 0; a SelectedDiskCount beyond the list is cut at
    // its end.
    const int count = i < static_cast<int>(s.SelectedFileCounts.size()) ? s.SelectedFileCounts[static_cast<std::size_t>(i)] : 0;
    disks.push_back({s.SelectedDisks[static_cast<std::size_t>(i)], count});
  }
  return disks;
}

// 8 processors give 4; 1, or 0 for an unknown number, gives 1.
int WindowSearchThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2); }

}  // namespace vu
