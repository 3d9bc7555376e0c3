// The record readers over arbitrary dir.dat and file.dat bytes: the first
// two input bytes give the length of dir.dat, the rest is file.dat. Every
// path walk, file range and record read must end with a result or an
// error, within the records there are.
#include "catalog/record_files.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t dir_len = (data[0] | (data[1] << 8)) % (size - 1);
  const char* p = reinterpret_cast<const char*>(data + 2);
  std::string dir_bytes(p, dir_len);
  std::string file_bytes(p + dir_len, size - 2 - dir_len);

  vu::catalog::DirRecordReader dirs;
  vu::catalog::FileRecordReader files;
  if (!dirs.OpenBytes(dir_bytes) || !files.OpenBytes(file_bytes)) std::abort();
  std::string path;
  for (int d = -1; d <= dirs.count(); ++d) {
    if (dirs.DirectoryPath(d, path) && path.empty()) std::abort();
    int first = 0, last = 0;
    if (dirs.FileRange(d, files.count(), first, last) && (first < 1 || last > files.count() || last < first - 1)) {
      std::abort();
    }
  }
  vu::catalog::FileRecord r;
  for (int n = 0; n <= files.count() + 1; ++n) {
    if (files.Read(n, r)) {
      if (n < 1 || n > files.count()) std::abort();
      (void)dirs.DirectoryPath(r.DirNo, path);
    }
  }
  return 0;
}
