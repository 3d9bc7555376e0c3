// Registers the tree TREE once through frmNowLoading and its timer ticks
// (offscreen), into a fresh data directory that is removed afterwards.
// bench/scan.sh times it against find(1).
#include <QApplication>

#include <filesystem>
#include <string>

#include "bench/scan/scan_setup.h"
#include "catalog/ui/frmNowLoading.h"
#include "state/shared_state.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_window_bench TREE\n");
    return 2;
  }
  const std::string tree = std::filesystem::absolute(argv[1]).string();
  std::string data;
  if (!vu::bench::PrepareScan(tree, data)) return 1;
  QApplication app(argc, argv);
  auto& s = vu::Shared();
  s.NewDiskName = "BENCH";
  s.NewDiskGenre = "FD";
  s.NewDiskDrive = "d:";
  vu::frmNowLoading w;
  w.exec();
  const bool done = w.scan() && w.scan()->state() == vu::catalog::DiskScan::State::Done;
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return done ? 0 : 1;
}
