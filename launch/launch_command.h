// What the launch menu offers for a file and what a chosen line starts.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "launch/assoc_table.h"

namespace vu::launch {

// The command lines of the file's extension (its last three characters,
// letters compared without case): command 1 always, then 2 to 5 up to the
// first empty one. None when no row has the extension.
std::vector<std::string> MenuLines(std::string_view launch_file, const AssocTableData& table = AssocTable());

enum class LaunchKind {
  RunFile,   // the file itself is the program
  OpenHelp,  // the file goes to the desktop's handler
  Command,   // an associated command line
};

struct Launch {
  LaunchKind kind = LaunchKind::Command;
  std::vector<std::string> words;  // program and arguments (RunFile, Command)
};

// The line split into words first; then the first "%" is replaced, inside
// its word, by `path`, so the path is one argument whatever it holds. A
// line without "%" does not get the path.
Launch BuildLaunch(std::string_view command, const std::string& path);

// The file is the running program itself: named "VU.EXE" in any case, or
// the same file as the executable of this process.
bool IsOwnExecutable(const std::string& path);

enum class MenuRun {
  OwnExecutable,  // refused: the program may not start itself again
  Started,
  HelpOpened,
  Failed,
};

struct MenuRunResult {
  MenuRun outcome = MenuRun::Failed;
  pid_t pid = 0;
};

// Runs a line of the menu for `launch_file`, in the file's directory.
MenuRunResult RunMenuLine(std::string_view command, const std::string& launch_file);

}  // namespace vu::launch
