// zumora: the disk catalog from a terminal.
#include "cli/command.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = vu::cli::RunZumora(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zumora: 標準出力に書けません\n";
    return vu::cli::kExitFailure;
  }
  return status;
}
