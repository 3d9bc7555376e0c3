// The -lh5- compressor: LZSS over an 8 KiB window, each block's literals
// and matches chosen by their cost under the block's own static Huffman
// trees (lh5_parser.h), written as lh5_block_writer.h describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vu::unlha {

struct Lh5Result {
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
  uint16_t crc = 0;        // CRC-16 of the input
  bool gave_up = false;
};

// Pulls input through `read` (returns bytes read, 0 at the end, -1 on an
// error) and hands compressed bytes to `write` (returns false to stop).
// Returns false when either failed. Once the output exceeds `stop_after`
// bytes it stops early with `gave_up` set (the caller then stores the
// member instead). Large inputs are parsed on several threads, all joined
// before it returns; the output does not depend on their number.
bool Lh5Encode(const std::function<long long(uint8_t*, size_t)>& read,
               const std::function<bool(const uint8_t*, size_t)>& write,
               uint64_t stop_after, Lh5Result& result);

// How many threads the encoder and those who call it side by side use.
size_t EncoderThreads();

}  // namespace vu::unlha
