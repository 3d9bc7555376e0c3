// The -lh5- compressor: LZSS over an 8 KiB window (hash chains with a
// bounded search and lazy matching), its output coded in blocks of up to
// 65535 codes, each with its own static Huffman trees (literal/length, code
// lengths, and positions with 14 codes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vu::unlha {

// Pulls input through `read` (returns bytes read, 0 at the end, -1 on error)
// and hands compressed bytes to `write` (returns false to stop). Returns
// false when either failed. `stop_after`: give up, returning true with
// `*gave_up` set, once the output exceeds this many bytes (the caller then
// stores the member instead).
struct Lh5Result {
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
  uint16_t crc = 0;
  bool gave_up = false;
};

bool Lh5Encode(const std::function<long long(uint8_t*, size_t)>& read,
               const std::function<bool(const uint8_t*, size_t)>& write,
               uint64_t stop_after, Lh5Result& result);

}  // namespace vu::unlha
