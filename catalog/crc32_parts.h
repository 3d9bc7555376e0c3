// The CRC-32 of a long run of bytes taken in parts, so that several threads
// can each sum a share and the shares are joined into the sum of the whole
// (the same value Crc32 gives for the bytes at once).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vu::catalog {

class Crc32Parts {
 public:
  // `bytes` must stay as they are until Total; at least one part.
  void Begin(std::string_view bytes, int parts);
  int parts() const { return static_cast<int>(sums_.size()); }
  // Sums share `part`; distinct parts may be summed at once.
  void Sum(int part);
  // The sum of every byte, once every part is summed.
  std::uint32_t Total() const;

 private:
  std::string_view Share(int part) const;

  std::string_view bytes_;
  std::vector<std::uint32_t> sums_;
};

}  // namespace vu::catalog
