// Opens disk BIG of the catalog in DATA in the disk browser (offscreen) and
// fills its list once: `browse_bench DATA`. bench/browse.sh times it
// against ls -l of a real directory of as many files.
#include <QApplication>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdio>

#include "browse/ui/frDataBase.h"
#include "catalog/catalog_store.h"
#include "catalog/wide_disk.h"
#include "platform/settings/settings_store.h"
#include "state/shared_state.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: browse_bench DATA\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) return 1;
  vu::settings::UseStoreFile("settings.ini");
  QApplication app(argc, argv);
  vu::catalog::DiskEntry e;
  if (!vu::catalog::CatalogStore(".").FindDiskEntry("BIG", e)) return 1;
  // The true counts, as the catalog window hands them over for a wide disk.
  if (!vu::catalog::ApplyDiskTotals(vu::catalog::CatalogStore("."), e)) return 1;
  auto& s = vu::Shared();
  s.CurrentDisk = e.Name;
  s.DirCount = e.DirCount;
  s.FileCount = e.FileCount;
  auto* w = new vu::frDataBase;  // deletes itself when closed
  w->Load();
  const int rows = w->ListView1->topLevelItemCount();
  delete w;
  if (getenv("BROWSE_BENCH_VERBOSE")) std::fprintf(stderr, "%d rows\n", rows);
  return rows == e.FileCount ? 0 : 1;
}
