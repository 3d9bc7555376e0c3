// The file manager's key dispatch: one table from a typed character or a key
// to the command that the window runs, the same command its button runs.
#pragma once

#include <string_view>
#include <vector>

namespace vu {

enum class FmCommand {
  None,
  CountMark,    // Space: count the mark the list just toggled, then move down
  Hide,         // Esc, Command7
  OpenEntry,    // Enter, double-click
  GoParent,     // Backspace, Left
  EnterDir,     // Right
  Attributes,   // A, Command16
  Jump,         // J, Command9
  Reload,       // O, Command15
  Run,          // X, Command14
  Minimize,     // N, Command13
  Unpack,       // U, Command5
  Pack,         // P, Command3
  Rename,       // R, Command10
  Move,         // M, Command8
  View,         // V, Command6
  Quit,         // Q, Command11
  Delete,       // D, Command4
  MakeDir,      // K, Command2
  Copy,         // C, Command1
  SelectAll,    // Home, Command12
  Catalog,      // F1, menu ddfHokanko
  AssocList,    // F2, menu iiiKanrenRun
  Drive,        // 1-9, 0: the drive letter of KeyAction
};

struct KeyAction {
  FmCommand command = FmCommand::None;
  char drive = 0;  // 'A'..'J' for FmCommand::Drive
};

// Key codes of the keys handled on key-down (the platform's virtual keys).
enum VirtualKey : int { kVkHome = 36, kVkLeft = 37, kVkRight = 39, kVkF1 = 112, kVkF2 = 113 };

// A character typed in the list: Space, Esc (27), Enter (13), Backspace (8),
// the command letters in either case, and the drive digits.
KeyAction CharAction(char32_t ch);

// A key pressed in the list, by virtual key code.
KeyAction KeyDownAction(int virtual_key);

// The command buttons with their names, captions and places (twips).
struct CommandButton {
  FmCommand command;
  const char* name;
  const char* caption;
  int left, top, width, height;
};
const std::vector<CommandButton>& CommandButtons();

}  // namespace vu
