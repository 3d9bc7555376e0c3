#include "catalog/journal.h"

#include <libdeflate.h>

namespace vu::catalog {

// libdeflate takes and gives the finished sum, as zlib does, so a sum runs
// on from the one before. For a null pointer it gives 0 whatever came
// before, and an empty view may hold one: an empty piece leaves the sum.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  if (bytes.empty()) return crc;
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace vu::catalog
