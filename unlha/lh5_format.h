// The -lh5- code alphabet, shared by the match finder, the parser and the
// block writer: an 8 KiB window, matches of 3 to 256 bytes, and each code as
// one 32-bit value (a literal byte, or length - 3 + 256 in the low half with
// distance - 1 in the high half).
#pragma once

#include <cstdint>

namespace vu::unlha {

constexpr int kDicSize = 1 << 13;
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // literals and lengths
constexpr int kNP = 14;                                // position codes
constexpr int kNT = 19;                                // code-length codes

inline int BitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

inline uint32_t LiteralCode(uint8_t b) { return b; }
inline uint32_t MatchCode(int length, int distance) {
  return static_cast<uint32_t>(length - kMinMatch + 256) | (static_cast<uint32_t>(distance - 1) << 16);
}
inline uint32_t SymbolOf(uint32_t code) { return code & 0xFFFF; }
// The position code of a match code: the bit length of distance - 1.
inline int PositionSlotOf(uint32_t code) { return BitLength(code >> 16); }

}  // namespace vu::unlha
