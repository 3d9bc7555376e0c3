#include "platform/fs/mapped_file.h"

#include "platform/fs/regular_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vu::fs {

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void MappedFile::Close() {
  if (data_ != nullptr && size_ > 0) ::munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

int MappedFile::Open(const std::string& path) {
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
  e = p == MAP_FAILED ? errno : 0;
  ::close(fd);
  if (e != 0) return e;
  data_ = static_cast<const char*>(p);
  size_ = static_cast<std::size_t>(st.st_size);
  return 0;
}

}  // namespace vu::fs
