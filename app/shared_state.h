// The state the windows hand each other: one struct, reached through
// Shared(), so that it can be seen in one place and reset by tests.
// Each subsystem adds its fields here, under its own heading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vu {

struct SharedState {
  // Application frame.
  std::string DataDir;        // working directory at start; catalog files live here
  bool TrayIconAdded = false;

  // File manager listing and commands.
  std::string ListedDir;      // the listed directory, as the last refresh read it
  std::string SourceDir;      // ListedDir with a trailing separator
  std::vector<std::string> SelectedNames;  // the entries a file command works on
  std::string TargetFile;     // SourceDir + current entry, for run and view
  int SavedTopIndex = 0;      // first visible row of the list
  int SavedListIndex = 0;     // current row of the list
  // Counts of marked entries; 64-bit, so more than 32,767 entries or 2 GiB
  // marked still add up.
  std::int64_t SelectedCount = 0;
  std::int64_t SelectedBytes = 0;

  // Launching.
  std::string LaunchFile;
  bool LaunchDone = false;
  std::int64_t LaunchTaskId = 0;
};

SharedState& Shared();

// Back to the state of a fresh start (tests).
void ResetShared();

}  // namespace vu
