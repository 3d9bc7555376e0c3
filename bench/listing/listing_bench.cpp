// Lists a directory the way the file manager's refresh does (listing, entry
// texts, the sorted list filled) and, in the same run, times `ls -la` of the
// same directory. Prints both medians and their ratio.
#include <QApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <vector>

#include "filelist/listing.h"
#include "filemanager/ui/entry_list.h"
#include "platform/fs/fs.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy, so the sort leaves the caller's vector in run order. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The time covers the fork, the exec and the wait as well as the listing itself.
double TimeLs(const char* dir) {
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    // Sends the listing to the null device, so drawing on a terminal is not timed and the report
    // stays readable.
    dup2(null, 1);
    execlp("ls", "ls", "-la", dir, static_cast<char*>(nullptr));
    // Reached when the exec fails; _exit skips the exit handlers and stdio buffers the child
    // inherited from the parent.
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double TimeRefresh(const char* dir, vu::EntryListView& view, size_t& rows) {
  auto t0 = Clock::now();
  std::vector<vu::fs::DirEntry> entries;
  vu::fs::ListDirectory(dir, entries);
  view.entryModel()->setEntries(vu::BuildListing(entries, true));
  view.setCurrentRow(0);
  // Handles the events already queued by the new rows before the clock is read, so that work
  // counts too.
  QApplication::processEvents();
  rows = static_cast<size_t>(view.entryModel()->rowCount());
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: listing_bench DIR [RUNS]\n");
    return 2;
  }
  int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  QApplication app(argc, argv);
  vu::EntryListView view;
  view.resize(257, 361);
  view.show();
  std::vector<double> ours, ls;
  size_t rows = 0;
  for (int i = 0; i < runs; ++i) {
    // Alternating the two spreads changes in machine load over both series.
    ls.push_back(TimeLs(argv[1]));
    ours.push_back(TimeRefresh(argv[1], view, rows));
  }
  double o = Median(ours), l = Median(ls);
  std::printf("entries listed      %zu\n", rows);
  std::printf("RefreshFileList     %.1f ms (median of %d)\n", o, runs);
  std::printf("ls -la              %.1f ms (median of %d)\n", l, runs);
  // Below 1 the refresh is the faster: 12 ms against 8 ms prints 1.50.
  std::printf("ratio               %.2f\n", o / l);
  return 0;
}
