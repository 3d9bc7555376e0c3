// A search through its window offscreen, from the load to the last row:
//   search_window_bench DATA name PATTERN    frmKenShow over every disk
//   search_window_bench DATA title PATTERN
//   search_window_bench DATA dupes           frmDoumei over every disk
// Prints the rows, the seconds and the longest tick on standard error, then
// ends as the program ends (the window closed first, then the process at
// once, without Qt's teardown). bench/search.sh and bench/dupes.sh time it
// against their peers.
#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/settings/settings_store.h"
#include "platform/ui/program_end.h"
#include "search/search_disks.h"
#include "search/ui/frmDoumei.h"
#include "search/ui/frmKenShow.h"
#include "state/shared_state.h"

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[2], "dupes") != 0 && argc != 4)) {
    std::fprintf(stderr, "usage: search_window_bench DATA name|title PATTERN | DATA dupes\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) return 1;
  vu::settings::UseStoreFile("settings.ini");
  QApplication app(argc, argv);
  std::vector<vu::search::SearchDisk> disks;
  if (!vu::search::ChooseDisks(vu::catalog::CatalogStore("."), {}, disks)) return 1;
  auto& s = vu::Shared();
  for (const auto& d : disks) {
    s.SelectedDisks.push_back(d.name);
    s.SelectedFileCounts.push_back(d.file_count);
  }
  s.SelectedDiskCount = static_cast<int>(disks.size());
  const bool dupes = std::strcmp(argv[2], "dupes") == 0;
  s.SearchMode = dupes ? 0 : std::strcmp(argv[2], "name") == 0 ? 2 : 3;
  if (!dupes) s.SearchPattern = argv[3];

  const auto start = std::chrono::steady_clock::now();
  vu::SearchResultWindow* w = nullptr;
  bool loaded = false;
  if (dupes) {
    auto* d = new vu::frmDoumei;
    loaded = d->Load();
    w = d;
  } else {
    auto* k = new vu::frmKenShow;
    loaded = k->Load();
    w = k;
  }
  if (!loaded) return 1;
  w->show();
  while (!w->finished()) app.processEvents(QEventLoop::WaitForMoreEvents);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "rows %d seconds %.3f longest_tick_ms %.2f\n", w->model()->rowCount(), secs,
               static_cast<double>(w->longest_tick().count()) / 1000.0);
  delete w;
  return vu::ui::EndProgram(0);
}
