/*
 * Maps a regular file read-only and owns the mapping, plus the descriptor when the caller asks to
 * keep it. Open first releases whatever was held and sets the members only on success, so a failed
 * Open leaves the object empty. ReadAt reads through the descriptor if there is one and takes what
 * is still missing from the mapping.
 */
#include "platform/fs/mapped_file.h"

#include "platform/fs/regular_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vu::fs {

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void MappedFile::Close() {
  // An opened empty file has data_ set but size_ 0: the pointer is to a static byte, which must
  // not reach munmap.
  if (data_ != nullptr && size_ > 0) ::munmap(const_cast<char*>(data_), size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

void MappedFile::ReadAt(std::uint64_t at, std::size_t n, char* out) const {
  while (n > 0 && fd_ >= 0) {
    const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at));
    if (got <= 0) break;
    out += got;
    at += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  if (n == 0) return;
  // Past the end (which callers do not ask for) there is nothing to copy.
  const std::size_t in = at < size_ ? std::min<std::uint64_t>(n, size_ - at) : 0;
  // With 10 bytes mapped, at 8 and n 4, two bytes are copied and the other two zeroed.
  if (in > 0) std::memcpy(out, data_ + at, in);
  std::memset(out + in, 0, n - in);
}

int MappedFile::Open(const std::string& path, bool keep_descriptor) {
  Close();
  int e = 0;
  int fd = OpenRegularFile(path, O_RDONLY, e);
  if (fd < 0) return e;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    e = errno;
    ::close(fd);
    return e;
  }
  static const char kEmpty = 0;
  if (st.st_size == 0) {
    ::close(fd);
    data_ = &kEmpty;
    return 0;
  }
  void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // errno is taken before close can overwrite it; the mapping outlives its descriptor.
  e = p == MAP_FAILED ? errno : 0;
  if (e != 0 || !keep_descriptor) {
    ::close(fd);
    fd = -1;
  }
  if (e != 0) return e;
  data_ = static_cast<const char*>(p);
  size_ = static_cast<std::size_t>(st.st_size);
  fd_ = fd;
  return 0;
}

}  // namespace vu::fs
