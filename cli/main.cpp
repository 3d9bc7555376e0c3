// zumora: the disk catalog from a terminal.
#include "cli/command.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Never destroyed: std::exit leaves main's locals as they are, and the
  // system takes back what the command left there.
  vu::cli::LeftAtExit left;
  int status = vu::cli::RunZumora(args, std::cout, std::cerr, &left);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zumora: 標準出力に書けません\n";
    status = vu::cli::kExitFailure;
  }
  std::exit(status);
}
