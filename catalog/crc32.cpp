#include "catalog/journal.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The sums of a change cover whole record files of megabytes on every edit
// of a disk. Where the processor multiplies without carries, sixteen bytes
// a step are folded into the sum (the method of Gopal et al., "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ", Intel 2009); other
// processors and the last bytes go eight bytes a step through tables.
namespace vu::catalog {
namespace {

std::uint32_t Crc32Tables(std::string_view bytes, std::uint32_t crc) {
  // Eight bytes a step through eight tables (slicing-by-8): the sums cover
  // whole record files of several megabytes on every change of a disk.
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::size_t s = 1; s < 8; ++s) {
      for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    return t;
  }();
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t lo = crc ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
    const std::uint32_t hi = byte(i + 4) | byte(i + 5) << 8 | byte(i + 6) << 16 | byte(i + 7) << 24;
    crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^ tables[4][lo >> 24] ^
          tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^ tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
  }
  for (; i < bytes.size(); ++i) crc = tables[0][(crc ^ byte(i)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}


#if defined(__x86_64__)
#define VU_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

VU_FOLD_TARGET inline __m128i Load(const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// 128 bits carried 128 or 512 bits on, added to the next ones.
VU_FOLD_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// `crc` and the result are the inverted running sum. `len` is a multiple of
// 16, at least 64.
VU_FOLD_TARGET std::uint32_t FoldCrc32(const char* p, std::size_t len, std::uint32_t crc) {
  // x^(4*128+32) and x^(4*128-32) mod P, x^(128+32) and x^(128-32) mod P,
  // x^64 mod P, all bit-reflected; then P and floor(x^64 / P) for the
  // Barrett reduction.
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x[4] = {_mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc))), Load(p + 16), Load(p + 32),
                  Load(p + 48)};
  p += 64;
  len -= 64;
  for (; len >= 64; p += 64, len -= 64) {
    for (int i = 0; i < 4; ++i) x[i] = Fold(x[i], k1k2, Load(p + 16 * i));
  }
  __m128i r = Fold(Fold(Fold(x[0], k3k4, x[1]), k3k4, x[2]), k3k4, x[3]);
  for (; len >= 16; p += 16, len -= 16) r = Fold(r, k3k4, Load(p));

  // 128 bits to 64, then to 32.
  r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(r, k3k4, 0x10));
  r = _mm_xor_si128(_mm_srli_si128(r, 4), _mm_clmulepi64_si128(_mm_and_si128(r, low32), k5, 0x00));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(r, low32), poly, 0x10), low32);
  r = _mm_xor_si128(r, _mm_clmulepi64_si128(t, poly, 0x00));
  return static_cast<std::uint32_t>(_mm_extract_epi32(r, 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
#if defined(__x86_64__)
  if (bytes.size() >= 64 && CanFold()) {
    const std::size_t whole = bytes.size() & ~std::size_t{15};
    crc = ~FoldCrc32(bytes.data(), whole, ~crc);
    bytes.remove_prefix(whole);
  }
#endif
  return Crc32Tables(bytes, crc);
}

}  // namespace vu::catalog
