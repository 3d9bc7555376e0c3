// Gives every tenth file of disk DISK in the catalog DATA a title, in one
// change: the catalogue that bench/scan.sh rescans.
#include <cstdio>
#include <string>

#include "catalog/file_records.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: title_every_tenth DATA DISK\n");
    return 2;
  }
  vu::catalog::CatalogStore store(argv[1]);
  vu::catalog::DiskForEdit d;
  vu::catalog::WideDisk w;
  vu::catalog::Status s = vu::catalog::OpenDiskForEdit(store, argv[2], d);
  if (s) s = vu::catalog::WholeDisk(d, w);
  if (s) {
    for (std::size_t i = 0; i < w.files.size(); i += 10) {
      auto& f = w.files[i];
      f = vu::catalog::MakeFileRecord(f.Name, f.Date, f.DirNo, f.Size, "題 " + std::to_string(i));
    }
    s = vu::catalog::CommitWholeDisk(store, d, w);
  }
  if (!s) {
    std::fprintf(stderr, "%s\n", s.error.c_str());
    return 1;
  }
  return 0;
}
