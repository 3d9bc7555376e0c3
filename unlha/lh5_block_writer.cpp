#include "unlha/lh5_block_writer.h"

#include <algorithm>
#include <array>
#include <queue>
#include <vector>

#include "unlha/lh5_format.h"

namespace vu::unlha {
namespace {

constexpr int kCBit = 9, kTBit = 5, kPBit = 4;
constexpr int kMaxCodeBits = 16;

// Huffman code lengths for `n` symbols, none longer than kMaxCodeBits;
// symbols with frequency 0 get length 0. Returns the number of symbols used.
int MakeLengths(const uint32_t* freq, int n, uint8_t* len) {
  std::fill(len, len + n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i)
    if (freq[i]) used.push_back(i);
  int count = static_cast<int>(used.size());
  if (count < 2) return count;

  // Tree over the used symbols; leaves 0..count-1, inner nodes after.
  std::vector<uint64_t> weight(2 * count);
  std::vector<int> parent(2 * count, -1);
  using Item = std::pair<uint64_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (int i = 0; i < count; ++i) {
    weight[i] = freq[used[i]];
    heap.push({weight[i], i});
  }
  int next = count;
  while (heap.size() > 1) {
    Item a = heap.top(); heap.pop();
    Item b = heap.top(); heap.pop();
    weight[next] = a.first + b.first;
    parent[a.second] = parent[b.second] = next;
    heap.push({weight[next], next});
    ++next;
  }
  std::array<int, kMaxCodeBits + 1> bl_count{};
  for (int i = 0; i < count; ++i) {
    int d = 0;
    for (int k = i; parent[k] >= 0; k = parent[k]) ++d;
    bl_count[std::min(d, kMaxCodeBits)]++;
  }
  // Lengths capped at the limit overfill the code space; move leaves down
  // from shorter lengths until it fits exactly.
  uint32_t cum = 0;
  for (int i = 1; i <= kMaxCodeBits; ++i) cum += static_cast<uint32_t>(bl_count[i]) << (kMaxCodeBits - i);
  while (cum > (1u << kMaxCodeBits)) {
    bl_count[kMaxCodeBits]--;
    for (int i = kMaxCodeBits - 1; i > 0; --i) {
      if (bl_count[i]) {
        bl_count[i]--;
        bl_count[i + 1] += 2;
        break;
      }
    }
    cum--;
  }
  // The rarest symbols take the longest codes.
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] < freq[b]; });
  size_t k = 0;
  for (int l = kMaxCodeBits; l >= 1; --l)
    for (int c = 0; c < bl_count[l]; ++c) len[used[k++]] = static_cast<uint8_t>(l);
  return count;
}

// Canonical codes: shorter codes first, equal lengths in symbol order.
void MakeCodes(const uint8_t* len, int n, uint16_t* code) {
  std::array<uint32_t, kMaxCodeBits + 2> count{}, start{};
  for (int i = 0; i < n; ++i) count[len[i]]++;
  start[1] = 0;
  for (int i = 1; i <= kMaxCodeBits; ++i) start[i + 1] = (start[i] + count[i]) << 1;
  for (int i = 0; i < n; ++i) code[i] = len[i] ? static_cast<uint16_t>(start[len[i]]++) : 0;
}

void WritePtLengths(BitWriter& bits, const uint8_t* len, int n, int nbit, int special) {
  while (n > 0 && len[n - 1] == 0) --n;
  bits.Put(nbit, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    int k = len[i++];
    if (k <= 6) bits.Put(3, static_cast<uint32_t>(k));
    else bits.Put(k - 3, (1u << (k - 3)) - 2);
    if (i == special) {
      while (i < 6 && i < n && len[i] == 0) ++i;
      bits.Put(2, static_cast<uint32_t>(i - special));
    }
  }
}

// The code-length codes: 0 one zero, 1 a run of 3-18 zeros, 2 a run of 20
// or more, k+2 a length k. `emit(symbol, extra_bits, extra)` receives each
// code with the bits that follow it, for counting and for writing alike.
template <typename Emit>
void ForEachCLengthCode(const uint8_t* c_len, int n, Emit emit) {
  int i = 0;
  while (i < n) {
    int k = c_len[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    int count = 1;
    while (i < n && c_len[i] == 0) { ++i; ++count; }
    if (count <= 2) {
      for (int j = 0; j < count; ++j) emit(0, 0, 0);
    } else if (count <= 18) {
      emit(1, 4, count - 3);
    } else if (count == 19) {
      emit(0, 0, 0);
      emit(1, 4, 15);
    } else {
      emit(2, kCBit, count - 20);
    }
  }
}

int FirstUsed(const uint32_t* freq, int n) {
  return static_cast<int>(std::find_if(freq, freq + n, [](uint32_t f) { return f != 0; }) - freq);
}

}  // namespace

void WriteBlock(const uint32_t* codes, size_t n, BitWriter& bits) {
  std::array<uint32_t, kNC> c_freq{};
  std::array<uint32_t, kNP> p_freq{};
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = SymbolOf(codes[i]);
    c_freq[c]++;
    if (c >= 256) p_freq[PositionSlotOf(codes[i])]++;
  }
  bits.Put(16, static_cast<uint32_t>(n));

  std::array<uint8_t, kNC> c_len{};
  std::array<uint16_t, kNC> c_code{};
  if (MakeLengths(c_freq.data(), kNC, c_len.data()) >= 2) {
    MakeCodes(c_len.data(), kNC, c_code.data());
    int c_n = kNC;
    while (c_n > 0 && c_len[c_n - 1] == 0) --c_n;
    std::array<uint32_t, kNT> t_freq{};
    ForEachCLengthCode(c_len.data(), c_n, [&](int symbol, int, int) { t_freq[symbol]++; });
    std::array<uint8_t, kNT> t_len{};
    std::array<uint16_t, kNT> t_code{};
    if (MakeLengths(t_freq.data(), kNT, t_len.data()) >= 2) {
      MakeCodes(t_len.data(), kNT, t_code.data());
      WritePtLengths(bits, t_len.data(), kNT, kTBit, 3);
    } else {
      // One code-length code only: it takes no bits.
      bits.Put(kTBit, 0);
      bits.Put(kTBit, static_cast<uint32_t>(FirstUsed(t_freq.data(), kNT)));
    }
    bits.Put(kCBit, static_cast<uint32_t>(c_n));
    ForEachCLengthCode(c_len.data(), c_n, [&](int symbol, int extra_bits, int extra) {
      bits.Put(t_len[symbol], t_code[symbol]);
      if (extra_bits > 0) bits.Put(extra_bits, static_cast<uint32_t>(extra));
    });
  } else {
    // One symbol only: every code is that symbol and takes no bits.
    bits.Put(kTBit, 0);
    bits.Put(kTBit, 0);
    bits.Put(kCBit, 0);
    bits.Put(kCBit, static_cast<uint32_t>(FirstUsed(c_freq.data(), kNC)));
  }

  std::array<uint8_t, kNP> p_len{};
  std::array<uint16_t, kNP> p_code{};
  if (MakeLengths(p_freq.data(), kNP, p_len.data()) >= 2) {
    MakeCodes(p_len.data(), kNP, p_code.data());
    WritePtLengths(bits, p_len.data(), kNP, kPBit, -1);
  } else {
    int root = 0;
    for (int i = 0; i < kNP; ++i)
      if (p_freq[i]) root = i;
    bits.Put(kPBit, 0);
    bits.Put(kPBit, static_cast<uint32_t>(root));
  }

  for (size_t i = 0; i < n; ++i) {
    uint32_t c = SymbolOf(codes[i]);
    bits.Put(c_len[c], c_code[c]);
    if (c >= 256) {
      uint32_t p = codes[i] >> 16;
      int pc = BitLength(p);
      bits.Put(p_len[pc], p_code[pc]);
      if (pc > 1) bits.Put(pc - 1, p);
    }
  }
}

void BitWriter::Append(const BitWriter& other) {
  if (bits_ == 0) {
    out_.insert(out_.end(), other.out_.begin(), other.out_.end());
  } else {
    // Every byte of `other` straddles two of ours.
    const int shift = bits_;
    uint32_t carry = static_cast<uint32_t>(acc_ & ((1u << shift) - 1));
    size_t at = out_.size();
    out_.resize(at + other.out_.size());
    uint8_t* dst = out_.data() + at;
    for (uint8_t b : other.out_) {
      *dst++ = static_cast<uint8_t>((carry << (8 - shift)) | (b >> shift));
      carry = b & ((1u << shift) - 1);
    }
    acc_ = carry;
  }
  if (other.bits_ > 0) Put(other.bits_, static_cast<uint32_t>(other.acc_));
}

}  // namespace vu::unlha
