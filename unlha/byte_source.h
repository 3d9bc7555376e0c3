// Random-access reading of an archive: a file or, for the fuzz target and
// tests, bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vu::unlha {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes at `offset`; returns how many were read, or -1
  // for a read error. Fewer than asked means the end was reached.
  virtual long long ReadAt(uint64_t offset, void* buf, size_t size) = 0;
  virtual uint64_t Size() const = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  long long ReadAt(uint64_t offset, void* buf, size_t size) override;
  uint64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

class FileSource : public ByteSource {
 public:
  // Takes ownership of the open descriptor.
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  long long ReadAt(uint64_t offset, void* buf, size_t size) override;
  uint64_t Size() const override { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace vu::unlha
