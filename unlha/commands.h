// Carrying out a parsed command line whose paths are already UTF-8; shared
// by the entry point (which converts from code page 932) and the `unlha`
// command (whose arguments are UTF-8).
#pragma once

#include <string>
#include <vector>

#include "unlha/command_line.h"
#include "unlha/extract.h"

namespace vu::unlha {

// Returns 0 or an error code; for "l" fills `listing` (UTF-8). For "x",
// the names that matched no member go into `unmatched`; for "x" and "t",
// each member that failed into `errors` (when given).
int RunCommand(const CommandLine& cl, std::string& listing, std::vector<std::string>& unmatched,
               std::vector<MemberError>* errors = nullptr);

}  // namespace vu::unlha
