// The CRC-32 of a long run of bytes taken in parts, so that several threads
// can each sum a share and the shares are joined into the sum of the whole
// (the same value Crc32 gives for the bytes at once).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vu::catalog {

// Copies `n` bytes at `at` of a file into `out` (fs::MappedFile::ReadAt):
// how a reader spread over threads gets a big file's bytes without
// faulting its mapped pages in.
using CopyBytes = std::function<void(std::uint64_t at, std::size_t n, char* out)>;

// Crc32 of `n` bytes at `at`, copied a piece at a time into a buffer each
// thread keeps.
std::uint32_t Crc32Copied(const CopyBytes& copy, std::uint64_t at, std::uint64_t n, std::uint32_t crc = 0);

class Crc32Parts {
 public:
  // `bytes` must stay as they are until Total; at least one part.
  void Begin(std::string_view bytes, int parts);
  int parts() const { return static_cast<int>(sums_.size()); }
  // Sums share `part`; distinct parts may be summed at once.
  void Sum(int part);
  // The bytes copied out through `copy` (offsets from the start of the
  // bytes given to Begin) rather than read where they lie; after Begin.
  void CopyThrough(CopyBytes copy) { copy_ = std::move(copy); }
  // The sum of every byte, once every part is summed.
  std::uint32_t Total() const;

 private:
  std::string_view Share(int part) const;

  std::string_view bytes_;
  std::vector<std::uint32_t> sums_;
  CopyBytes copy_;
};

}  // namespace vu::catalog
