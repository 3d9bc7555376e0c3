// A file mapped read-only into memory: the bytes of a record file of
// megabytes without copying them into a fresh buffer, which costs more in
// page faults and clearing than the read itself.
#pragma once

#include <cstddef>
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
  int Open(const std::string& path);
  void Close();

  std::string_view bytes() const { return {data_, size_}; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vu::fs
