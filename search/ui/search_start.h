// What both result windows check before they read: a change of the
// catalog cut short (its journal still there), and the disks SelectedDisks
// names with their counts.
#pragma once

#include <string>
#include <vector>

#include "search/search_types.h"

namespace vu {

// The text to show when a change of the catalog waits to be finished, or "".
std::string PendingChangeText();

// SelectedDisks and SelectedFileCounts, positions 1 to SelectedDiskCount.
std::vector<search::SearchDisk> SelectedSearchDisks();

// The workers a window's search runs: half the processors, so the window's
// own thread is never waiting for one to take its ticks.
int WindowSearchThreads();

}  // namespace vu
