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

  // File commands: pickers, rename, jump directories.
  std::string PickedDir;      // frmSetDir's choice, with a trailing separator; "" after キャンセル
  std::string PickedProgram;  // frmSettingAlfa's choice; "" after キャンセル
  std::string NewDirParent;   // where frmMakeDir makes its folder
  std::string RenameFrom;     // the name of the entry of SourceDir that frmRename renames
  bool JumpDone = false;      // frmJampDir changed the drive and directory

  // Launching.
  std::string LaunchFile;     // the file the launch menu opens
  bool LaunchDone = false;    // the menu started a program
  std::int64_t LaunchTaskId = 0;  // its pid; 0 after a failed start
  std::string EditExtension;  // the extension frmKakutyouSetting edits; "" for a new one
  int FocusedCommandBox = 0;  // the command box of the editor that last had the focus

  // Catalog.
  std::string CurrentDisk;    // the disk the browser shows (its folder name)
  int DirCount = 0;           // of CurrentDisk, from its index entry
  int FileCount = 0;
  int SearchMode = 0;         // 0 none, 1 duplicate names, 2 by name, 3 by title, 4 export
  std::vector<std::string> SelectedDisks;  // the disks a search reads, in list order
  std::vector<int> SelectedFileCounts;     // their FileCount, same positions
  int SelectedDiskCount = 0;
  std::string TransferDisk;   // the disk being exported: the Name of its index entry
  std::string PopupDisk;      // the disk of the pop-up menu
  int GenreIndex = 0;         // Combo1 position last chosen in the catalog window
  bool GenreIndexKnown = false;
  std::string NewDiskName;    // registration: disk name, drive entry, genre
  std::string NewDiskDrive;
  std::string NewDiskGenre;
  std::string PromptResult;   // the text frmWhat returns

  // Searches.
  std::string SearchPattern;  // the pattern frmKensaku hands frmKenShow, as typed

  // Disk browser.
  std::vector<int> DirEnd;    // last file record of each directory of CurrentDisk, by number
  int ShownFirst = 1;         // the record range the browser's list shows
  int ShownLast = 0;
  int CurrentDirIndex = 1;    // the selected tree position: 1 the root, n + 1 directory n
  std::string CurrentDirPath; // "Root", "Root\DOS\BIN"
  bool DiskViewWhole = false; // the last opening read the whole disk: edits may go on
  int SelectedRow = 0;        // the list row last clicked, from 1
  std::string SelectedName;   // its file name
  std::string EditTitle;      // the title handed to the title dialog and back
};

SharedState& Shared();

// Back to the state of a fresh start (tests).
void ResetShared();

}  // namespace vu
