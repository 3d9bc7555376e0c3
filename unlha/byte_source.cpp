/*
 * Reads at a given offset from memory or a file descriptor, returning fewer bytes than asked only
 * when the data ends and 0 past it.
 */
#include "unlha/byte_source.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vu::unlha {

long long MemorySource::ReadAt(uint64_t offset, void* buf, size_t size) {
  if (offset >= size_) return 0;
  size_t n = size_ - static_cast<size_t>(offset);
  if (n > size) n = size;
  std::memcpy(buf, data_ + offset, n);
  return static_cast<long long>(n);
}

FileSource::~FileSource() { ::close(fd_); }

long long FileSource::ReadAt(uint64_t offset, void* buf, size_t size) {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buf);
  // pread may deliver less than asked, so it is repeated until the request is filled or the file
  // ends.
  while (done < size) {
    ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long long>(done);
}

}  // namespace vu::unlha
