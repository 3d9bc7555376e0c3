// The record loop behind every search: read and decode every file record
// of every disk of a catalog.
//
//   bench_catalog_read make DIR DISKS FILES   writes a synthetic catalog
//   bench_catalog_read make-wide DIR DISKS FILES PER_FOLDER NAMES
//                                             wide disks: FILES records in
//                                             folders of PER_FOLDER (0: all in
//                                             the root), names taken in turn
//                                             from the lines of NAMES, some
//                                             sizes over 2 GiB, disk BIG first
//   bench_catalog_read read DIR               reads it all, prints the figures
//
// The synthetic disks look like real ones: a quarter of the names are
// double-byte, a fifth of the files have a title, 400 directories.
#include "catalog/catalog_store.h"
#include "catalog/record_files.h"
#include "catalog/wide_disk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vu::catalog;

namespace {

// Gives exit code 1 for a failed operation; main keeps 2 for a wrong command line.
int Fail(const Status& s) {
  std::fprintf(stderr, "bench_catalog_read: %s\n", s.error.c_str());
  return 1;
}

// Writes each disk in a fixed order: its folder, the file records, the directory records, then its
// line in the disk list. Record numbers start at 1, directory indexes at 0.
int Make(const std::string& dir, int disks, int files) {
  CatalogStore store(dir);
  std::filesystem::create_directories(dir);
  if (Status s = store.EnsureCatalogFiles(); !s) return Fail(s);
  const int kDirs = 400;
  for (int d = 0; d < disks; ++d) {
    const std::string name = "ディスク" + std::to_string(d);
    std::filesystem::create_directories(std::filesystem::path(dir) / name);
    RecordWriter fw, dw;
    if (Status s = fw.OpenFile(store, name, RecordWriter::Mode::Create); !s) return Fail(s);
    for (int n = 1; n <= files; ++n) {
      char num[16];
      std::snprintf(num, sizeof num, "%05d", n);
      std::string fname = n % 4 == 0 ? std::string("データ") + num + ".LZH" : std::string("FILE") + num + ".TXT";
      std::string title = n % 5 == 0 ? std::string("ゲームのセーブデータ その") + num : std::string();
      // Spreads the files evenly over the directories: with 4000 files, records 1 to 10 get index
      // 0 and record 4000 gets 3999 * 400 / 4000 = 399.
      FileRecord r = MakeFileRecord(fname, "97/05/12", (n - 1) * kDirs / files, n * 100, title);
      if (Status s = fw.Write(n, r); !s) return Fail(s);
    }
    if (Status s = fw.Close(); !s) return Fail(s);
    if (Status s = dw.OpenDir(store, name, RecordWriter::Mode::Create); !s) return Fail(s);
    for (int k = 0; k < kDirs; ++k) {
      // A running total, not a count per directory: with 4000 files, k = 0 gives 10 and k = 399
      // gives 4000. The product is widened to 64 bits before the division.
      int last = static_cast<int>(static_cast<long long>(k + 1) * files / kDirs);
      // The last argument refers to a lower index for each directory after the first: 1 to 8 give
      // 0, 9 to 16 give 1.
      DirRecord r = MakeDirRecord(k == 0 ? "a:" : "DIR" + std::to_string(k), last, k == 0 ? 0 : (k - 1) / 8);
      if (Status s = dw.Write(k + 1, r); !s) return Fail(s);
    }
    if (Status s = dw.Close(); !s) return Fail(s);
    DiskEntry e{name, kDirs - 1, files, 650000000, 0, "CD", "1997/05/12"};
    // Comes last, so a disk whose files could not be written and closed never enters the list. The
    // directory count in the entry leaves out the root.
    if (Status s = store.AppendDiskEntry(e); !s) return Fail(s);
  }
  return 0;
}

// Builds each disk in memory as a WideDisk, lets BuildDiskFiles convert it, and writes the
// outcome. The position in the name list runs on from one disk to the next.
int MakeWide(const std::string& dir, int disks, int files, int per_folder, const std::string& names_file) {
  std::vector<std::string> names;
  std::ifstream in(names_file);
  for (std::string line; std::getline(in, line);) {
    // Blank lines and names starting with a dot are left out.
    if (!line.empty() && line[0] != '.') names.push_back(line);
  }
  // An unreadable names file also ends up here, as it yields no lines. Going on with an empty list
  // would divide by zero in the % below.
  if (names.empty()) return Fail(Status::Fail(StoreError::NotFound, names_file + ": 名前がありません"));
  CatalogStore store(dir);
  std::filesystem::create_directories(dir);
  if (Status s = store.EnsureCatalogFiles(); !s) return Fail(s);
  std::size_t next = 0;
  for (int d = 0; d < disks; ++d) {
    WideDisk w;
    // Rounds up so that a partly filled last folder is counted: 10 files at 4 per folder give 13 /
    // 4 = 3.
    const int folders = per_folder > 0 ? (files + per_folder - 1) / per_folder : 0;
    // With folders in use the root holds no files itself, so its running total is 0; without them
    // it covers all the files.
    w.dirs.push_back(MakeDirRecord("d:", per_folder > 0 ? 0 : files, 0));
    for (int k = 1; k <= folders; ++k) {
      // The cap matters for the last folder: with 10 files at 4 per folder, k = 3 gives 10 and not
      // 12.
      w.dirs.push_back(MakeDirRecord("dir" + std::to_string(k), std::min(files, k * per_folder), (k - 1) / 16));
    }
    for (int n = 1; n <= files; ++n) {
      // Folder 0 is the root, so numbered folders start at 1: at 4 per folder, record 5 falls in
      // (5 - 1) / 4 + 1 = 2.
      const int folder = per_folder > 0 ? (n - 1) / per_folder + 1 : 0;
      // One record in 97 gets 5 GiB plus its number; the LL literals keep the arithmetic in 64
      // bits.
      const std::int64_t size = n % 97 == 0 ? (5LL << 30) + n : n * 100LL;
      // Each name once within its folder, as a real one holds them.
      std::string name = names[next++ % names.size()];
      // `next` has already moved on, so the first pass through the list uses the names bare and
      // later ones add the record number: with 3 names, record 4 of the first disk gets the first
      // name plus ".4".
      if (next > names.size()) name += "." + std::to_string(n);
      w.files.push_back(MakeFileRecord(std::move(name), "97/05/12", folder, size, n % 5 == 0 ? "説明 " + std::to_string(n) : ""));
    }
    w.TotalBytes = 4000LL << 30;
    w.FreeBytes = 1000LL << 30;
    DiskFiles out;
    if (Status s = BuildDiskFiles(w, out); !s) return Fail(s);
    // browse_bench looks its disk up under the name BIG.
    const std::string name = d == 0 ? "BIG" : "WIDE" + std::to_string(d);
    std::filesystem::create_directories(std::filesystem::path(dir) / name);
    if (Status s = WriteDiskFiles(store, name, out); !s) return Fail(s);
    // Counts and sizes come from what BuildDiskFiles produced, not from the arguments.
    DiskEntry e{name, out.DirCount, out.FileCount, out.TotalBytes, out.FreeBytes, "HDD", "2026/12/21"};
    if (Status s = store.AppendDiskEntry(e); !s) return Fail(s);
  }
  return 0;
}

// The time covers the disk list, the opening of each reader and the record loop. The count in each
// disk entry sets how many records are read, and the first failure ends the run without figures.
int Read(const std::string& dir) {
  CatalogStore store(dir);
  auto start = std::chrono::steady_clock::now();
  std::vector<DiskEntry> entries;
  if (Status s = store.ReadDiskEntries(entries); !s) return Fail(s);
  long long records = 0, chars = 0;
  FileRecord r;
  for (const auto& e : entries) {
    FileRecordReader reader;
    if (Status s = reader.Open(store, e.Name); !s) return Fail(s);
    for (int n = 1; n <= e.FileCount; ++n) {
      if (Status s = reader.Read(n, r); !s) return Fail(s);
      // Adds up the lengths of the decoded strings, so the result of each read is used and two
      // runs over the same catalog can be compared.
      chars += static_cast<long long>(r.Name.size() + r.Title.size());
    }
    records += e.FileCount;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("records %lld seconds %.4f bytes_decoded %lld\n", records, secs, chars);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  // The argument count must match exactly. atoi turns text that is no number into 0, and 0 disks
  // creates the catalog files alone.
  if (cmd == "make" && argc == 5) return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (cmd == "make-wide" && argc == 7) {
    return MakeWide(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
  }
  if (cmd == "read" && argc == 3) return Read(argv[2]);
  std::fprintf(stderr, "usage: bench_catalog_read make DIR DISKS FILES | read DIR\n");
  return 2;
}
