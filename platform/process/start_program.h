// Starting another program: its words as they are, no shell in between.
//
// The first word names the program. A name with a "/" is a path (a
// relative one is taken from `dir`); a bare name is looked for in the
// absolute entries of PATH only, so an empty or relative entry never makes
// a program of the folder being listed. The child runs in `dir` in a
// session of its own. A file the kernel cannot run (no "#!" line, not an
// executable format) is a failure, never handed to a shell.
//
// Every started child is remembered by its pid and reaped by
// ReapStartedPrograms, which the windows call on a timer; nothing else
// waits for children of the program and SIGCHLD keeps its default.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vu::process {

enum class StartError {
  None,
  NotFound,       // no such program (or an empty line)
  NotExecutable,  // no permission to run it, or not a regular file
  BadFormat,      // the kernel cannot run the file
  Other,
};

struct StartResult {
  pid_t pid = 0;  // the started child; 0 on failure
  StartError error = StartError::None;
  bool ok() const { return error == StartError::None; }
};

StartResult StartProgram(const std::vector<std::string>& words, const std::string& dir);

// Opens a file with the desktop's handler ("xdg-open PATH").
StartResult OpenWithDesktop(const std::string& path, const std::string& dir);

// Reaps each started child that has ended; returns how many still run.
int ReapStartedPrograms();

}  // namespace vu::process
