#include "catalog/crc32_parts.h"
#include "catalog/journal.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

namespace vu::catalog {

// libdeflate takes and gives the finished sum, as zlib does, so a sum runs
// on from the one before. For a null pointer it gives 0 whatever came
// before, and an empty view may hold one: an empty piece leaves the sum.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  if (bytes.empty()) return crc;
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

void Crc32Parts::Begin(std::string_view bytes, int parts) {
  bytes_ = bytes;
  sums_.assign(static_cast<std::size_t>(std::max(parts, 1)), 0);
}

std::string_view Crc32Parts::Share(int part) const {
  const std::size_t n = sums_.size(), p = static_cast<std::size_t>(part);
  const std::size_t from = bytes_.size() / n * p + std::min(p, bytes_.size() % n);
  const std::size_t to = bytes_.size() / n * (p + 1) + std::min(p + 1, bytes_.size() % n);
  return bytes_.substr(from, to - from);
}

void Crc32Parts::Sum(int part) { sums_[static_cast<std::size_t>(part)] = Crc32(Share(part)); }

std::uint32_t Crc32Parts::Total() const {
  // zlib joins the sum of a share onto the sum of the bytes before it.
  uLong total = sums_[0];
  for (int p = 1; p < parts(); ++p) {
    total = crc32_combine(total, sums_[static_cast<std::size_t>(p)], static_cast<z_off_t>(Share(p).size()));
  }
  return static_cast<std::uint32_t>(total);
}

}  // namespace vu::catalog
