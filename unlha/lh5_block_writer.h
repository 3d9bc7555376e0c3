// The -lh5- bit stream: blocks of codes, each led by its count and its own
// static Huffman trees (literal/length, the code lengths of that tree, and
// positions), built from the block's own statistics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vu::unlha {

// Bits most significant first, as the format reads them.
class BitWriter {
 public:
  void Put(int n, uint32_t v) {
    acc_ = (acc_ << n) | (v & ((1u << n) - 1));
    bits_ += n;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> bits_));
    }
  }
  // Pads the last byte with zero bits.
  void FlushBits() {
    if (bits_ > 0) Put(8 - bits_, 0);
  }
  // Appends everything `other` holds, its unfinished byte included, as if
  // its bits had been put here.
  void Append(const BitWriter& other);
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  uint64_t acc_ = 0;
  int bits_ = 0;  // bits in acc_ not yet in out_, fewer than 8
  std::vector<uint8_t> out_;
};

constexpr size_t kMaxBlockCodes = 0xFFFF;  // the count field holds 16 bits

// Writes `codes` (at most kMaxBlockCodes of them, at least one) as one block.
void WriteBlock(const uint32_t* codes, size_t n, BitWriter& bits);

}  // namespace vu::unlha
