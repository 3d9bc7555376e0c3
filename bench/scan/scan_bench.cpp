// Registers the tree TREE once, into a fresh data directory that is removed
// afterwards: `scan_bench logic TREE` drives DiskScan directly,
// `scan_bench window TREE` goes through frmNowLoading and its timer ticks
// (offscreen). bench/scan.sh times both against find(1).
#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "catalog/ui/frmNowLoading.h"
#include "platform/drives/drives.h"
#include "platform/settings/settings_store.h"
#include "state/shared_state.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scan_bench logic|window TREE\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string tree = std::filesystem::absolute(argv[2]).string();
  char tmpl[] = "/tmp/vu-scan-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  vu::settings::UseStoreFile(data + "/settings.ini");
  vu::WriteSetting("Drives", "D", tree);
  vu::drives::DriveTable::Reload();
  if (chdir(data.c_str()) != 0) return 1;
  vu::catalog::CatalogStore store(".");
  (void)store.EnsureCatalogFiles();
  if (vu::catalog::CheckDiskFolderFree(store, "BENCH") != vu::catalog::FolderResult::Free) return 1;

  bool done = false;
  int dirs = 0, files = 0;
  if (mode == "logic") {
    vu::catalog::DiskScan scan(store, {"BENCH", "FD", "d:", tree});
    scan.Start();
    while (scan.Step()) {
    }
    done = scan.state() == vu::catalog::DiskScan::State::Done;
    dirs = scan.DirsFound();
    files = scan.FilesFound();
    if (!done) std::fprintf(stderr, "scan failed: %s\n", scan.error().c_str());
  } else {
    QApplication app(argc, argv);
    auto& s = vu::Shared();
    s.NewDiskName = "BENCH";
    s.NewDiskGenre = "FD";
    s.NewDiskDrive = "d:";
    vu::frmNowLoading w;
    w.exec();
    done = w.scan() && w.scan()->state() == vu::catalog::DiskScan::State::Done;
    if (done) {
      dirs = w.scan()->DirsFound();
      files = w.scan()->FilesFound();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  if (!done) return 1;
  if (std::getenv("SCAN_BENCH_VERBOSE")) std::fprintf(stderr, "%d directories, %d files\n", dirs, files);
  return 0;
}
