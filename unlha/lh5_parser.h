// The -lh5- parse: which literals and matches stand for the input. Each
// block's codes are the cheapest path through it in bits, priced by the
// statistics of a first, greedy parse of the same block; the block's
// Huffman tables are then built from the codes chosen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "unlha/lh5_block_writer.h"

namespace vu::unlha {

// The input is coded in segments of this size, each starting at a multiple
// of it, several at a time on their own threads. Each sees the window before
// it and no match crosses its end, so the output is the same whatever the
// number of threads.
constexpr size_t kSegmentBytes = 1 << 18;

// Codes buf[start, end) as blocks appended to `out`; buf[start - kDicSize,
// start) (what of it exists) is the window it may refer to, and no match
// runs past `end`. buf must hold 8 readable bytes past `end`. The output
// depends on these bytes alone, so segments can be coded on their own
// threads and joined.
void EncodeSegment(const uint8_t* buf, size_t start, size_t end, BitWriter& out);

}  // namespace vu::unlha
