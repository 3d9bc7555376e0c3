// A file mapped read-only into memory: the bytes of a record file of
// megabytes without copying them into a fresh buffer, which costs more in
// page faults and clearing than the read itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vu::fs {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the regular file at `path` (an empty one maps to no bytes); 0 or an
  // errno value or a NotAFile (regular_file.h), never blocking. The file
  // must not be cut shorter while it is mapped: the writers of the catalog
  // replace files by renaming and never truncate one in place.
  int Open(const std::string& path, bool keep_descriptor = false);
  void Close();

  // Copies `n` bytes at `at` into `out`: with the descriptor kept, by
  // pread, which copies them out of the page cache for less than faulting
  // the mapped pages in and unmapping them costs when many threads read;
  // else (or should pread fail) from the mapping.
  void ReadAt(std::uint64_t at, std::size_t n, char* out) const;

  std::string_view bytes() const { return {data_, size_}; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
};

}  // namespace vu::fs
