// Address room taken from the system at once and given out in stretches
// aligned to 2 MiB, for tables that workers fill at the same time. Pages
// come zeroed as they are first written; nothing is unmapped or changed
// while the workers run, so their page faults never wait behind a change
// of the process's mappings, and two stretches never share the page-table
// lock the system takes when it hands out a page.
#pragma once

#include <cstddef>

namespace vu::search {

class ReservedMemory {
 public:
  static constexpr std::size_t kStretch = std::size_t{2} << 20;
  static std::size_t Stretches(std::size_t bytes) { return (bytes + kStretch - 1) / kStretch * kStretch; }

  // `bytes` of room (a multiple of kStretch), in small pages: a huge page
  // would zero all of a stretch for a few names. Throws std::bad_alloc.
  explicit ReservedMemory(std::size_t bytes);
  ~ReservedMemory();
  ReservedMemory(const ReservedMemory&) = delete;
  ReservedMemory& operator=(const ReservedMemory&) = delete;

  char* data() const { return base_; }

 private:
  void* map_ = nullptr;
  std::size_t size_ = 0;
  char* base_ = nullptr;
};

}  // namespace vu::search
