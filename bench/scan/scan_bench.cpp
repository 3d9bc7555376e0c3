// Registers the tree TREE once with DiskScan driven directly, into a fresh
// data directory that is removed afterwards. It links no Qt, as zumora
// scan does, so that the time is the scan's and not the loading of a
// toolkit. bench/scan.sh times it against find(1), and
// scan_window_bench (the same through frmNowLoading) beside it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scan/scan_setup.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_bench TREE\n");
    return 2;
  }
  const std::string tree = std::filesystem::absolute(argv[1]).string();
  std::string data;
  if (!vu::bench::PrepareScan(tree, data)) return 1;
  const vu::catalog::CatalogStore store(".");
  vu::catalog::DiskScan scan(store, {"BENCH", "FD", "d:", tree});
  scan.Start();
  while (scan.Step()) {
  }
  const bool done = scan.state() == vu::catalog::DiskScan::State::Done;
  if (!done) std::fprintf(stderr, "scan failed: %s\n", scan.error().c_str());
  if (done && std::getenv("SCAN_BENCH_VERBOSE"))
    std::fprintf(stderr, "%d directories, %d files\n", scan.DirsFound(), scan.FilesFound());
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return done ? 0 : 1;
}
