// Little-endian integers in a byte buffer, as the catalog's files store
// them. On a little-endian machine each is one plain load or store, which
// matters to a reader that checks a million records.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vu::catalog::le {

template <typename T>
T Swapped(T v) {
  if constexpr (sizeof v == 2) return __builtin_bswap16(v);
  if constexpr (sizeof v == 4) return __builtin_bswap32(v);
  if constexpr (sizeof v == 8) return __builtin_bswap64(v);
}

template <typename T>
T Get(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
  return v;
}

template <typename T>
void Put(char* p, T v) {
  if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
  std::memcpy(p, &v, sizeof v);
}

inline std::uint32_t Get16(const char* p) { return Get<std::uint16_t>(p); }
inline std::uint32_t Get32(const char* p) { return Get<std::uint32_t>(p); }
inline std::uint64_t Get64(const char* p) { return Get<std::uint64_t>(p); }
inline void Put16(char* p, std::uint32_t v) { Put(p, static_cast<std::uint16_t>(v)); }
inline void Put32(char* p, std::uint32_t v) { Put(p, v); }
inline void Put64(char* p, std::uint64_t v) { Put(p, v); }

}  // namespace vu::catalog::le
