// ReadExportedDisk over an arbitrary folder: the first two input bytes give
// the length of base.dat, the next two that of dir.dat, the rest is
// file.dat. Whatever it accepts must be what an import can install: one
// entry in range with a real genre, dir.dat of DirCount + 1 records,
// file.dat of FileCount to 32,767 whole records, and the bytes read must be
// the bytes written.
#include "catalog/disk_exchange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/vu-fuzz-exported-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    return std::string(tmpl);
  }();
  return folder;
}

void Write(const char* name, const std::string& bytes) {
  const std::string path = Folder() + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vu::catalog;
  if (size < 4) return 0;
  const char* p = reinterpret_cast<const char*>(data + 4);
  std::size_t rest = size - 4;
  const std::size_t base_len = (data[0] | (data[1] << 8)) % (rest + 1);
  const std::size_t dir_len = (data[2] | (data[3] << 8)) % (rest - base_len + 1);
  const std::string base(p, base_len), dirs(p + base_len, dir_len),
      files(p + base_len + dir_len, rest - base_len - dir_len);
  Write(kExportEntryFile, base);
  Write(kDirRecordsFile, dirs);
  Write(kFileRecordsFile, files);

  ExportedDisk d;
  if (ReadExportedDisk(Folder(), d)) return 0;
  const DiskEntry& e = d.entry;
  if (d.dirs != dirs || d.files != files) std::abort();
  if (e.DirCount < 0 || e.DirCount >= kMaxDirRecords || e.FileCount < 0 || e.FileCount > kMaxRecordNumber) std::abort();
  if (dirs.size() != static_cast<std::size_t>(e.DirCount + 1) * kDirRecordSize) std::abort();
  if (files.size() % kFileRecordSize != 0 || files.size() / kFileRecordSize < static_cast<std::size_t>(e.FileCount) ||
      files.size() / kFileRecordSize > static_cast<std::size_t>(kMaxRecordNumber)) {
    std::abort();
  }
  if (e.Genre.empty() || e.Genre == kAllGenres) std::abort();
  return 0;
}
