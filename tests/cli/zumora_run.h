// Runs `zumora -C DIR ARGS...` in process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace vu::cli {

struct Result {
  int status;
  std::string out;
  std::string err;
};

inline Result Zumora(const std::string& data_dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", data_dir});
  std::ostringstream out, err;
  int status = RunZumora(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace vu::cli
