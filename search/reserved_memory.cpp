/*
 * Maps one anonymous private region and rounds its start up to a stretch boundary; the destructor
 * unmaps from the unrounded address.
 */
#include "search/reserved_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace vu::search {

// One extra stretch, since rounding up can skip kStretch - 1 bytes.
ReservedMemory::ReservedMemory(std::size_t bytes) : size_(bytes + kStretch) {
  map_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map_ == MAP_FAILED) {
    map_ = nullptr;
    throw std::bad_alloc();
  }
  (void)::madvise(map_, size_, MADV_NOHUGEPAGE);
  const auto at = reinterpret_cast<std::uintptr_t>(map_);
  base_ = reinterpret_cast<char*>((at + kStretch - 1) / kStretch * kStretch);
}

ReservedMemory::~ReservedMemory() {
  if (map_) ::munmap(map_, size_);
}

}  // namespace vu::search
