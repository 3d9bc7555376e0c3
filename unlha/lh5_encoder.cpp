#include "unlha/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <queue>
#include <thread>
#include <vector>

#include "unlha/crc16.h"

namespace vu::unlha {
namespace {

constexpr int kDicSize = 1 << 13;        // the -lh5- window
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
constexpr int kNC = 256 + kMaxMatch - kMinMatch + 1;  // literals and lengths
constexpr int kNP = 14;                  // position codes of -lh5-
constexpr int kNT = 19;                  // code-length codes
constexpr int kCBit = 9, kTBit = 5, kPBit = 4;
constexpr int kMaxCodeBits = 16;
// The block-size field holds 16 bits; smaller blocks follow changes in the
// data more closely and came out smaller on text and binaries alike.
constexpr size_t kBlockCodes = 16384;

constexpr int kHashBits = 15;
// The input is parsed in segments of this size, several at a time on
// their own threads; each sees the window before it, and no match crosses
// its end, so the output is the same whatever the number of threads.
constexpr size_t kSegment = 1 << 20;
constexpr size_t kKeep = kDicSize;       // history kept when the buffer slides

// Search effort: enough to stay below the size of the usual LHA archivers
// while taking a fraction of their time.
constexpr int kMaxChain = 192;
constexpr int kGoodLength = 32;          // a match this long quarters the search
constexpr int kNiceLength = 128;         // a match this long ends it
constexpr int kMaxLazy = 64;             // no lazy look past a match this long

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
  void FlushBits() {
    if (bits_ > 0) Put(8 - bits_, 0);
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  uint64_t acc_ = 0;
  int bits_ = 0;
  std::vector<uint8_t> out_;
};

// Huffman code lengths for `n` symbols, none longer than kMaxCodeBits.
// Symbols with frequency 0 get length 0. Returns the number of symbols used.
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

int BitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

class BlockCoder {
 public:
  explicit BlockCoder(BitWriter& bits) : bits_(bits) { codes_.reserve(kBlockCodes); }

  // A code as the parser makes it: a literal byte, or length - 3 + 256 in
  // the low half and distance - 1 in the high half.
  void Add(uint32_t code) {
    codes_.push_back(code);
    uint32_t c = code & 0xFFFF;
    c_freq_[c]++;
    if (c >= 256) p_freq_[BitLength(code >> 16)]++;
  }
  bool Full() const { return codes_.size() >= kBlockCodes; }
  void Flush();

 private:
  void WritePtLengths(const uint8_t* len, int n, int nbit, int special);
  template <typename Emit>
  void ForEachCLengthCode(int n, Emit emit) const;
  int UsedCLengths() const;
  void CountTFreq(uint32_t* t_freq) const;
  void WriteCLengths();

  BitWriter& bits_;
  std::vector<uint32_t> codes_;
  std::array<uint32_t, kNC> c_freq_{};
  std::array<uint32_t, kNP> p_freq_{};
  std::array<uint8_t, kNC> c_len_{};
  std::array<uint16_t, kNC> c_code_{};
  std::array<uint8_t, kNT> t_len_{};
  std::array<uint16_t, kNT> t_code_{};
};

void BlockCoder::WritePtLengths(const uint8_t* len, int n, int nbit, int special) {
  while (n > 0 && len[n - 1] == 0) --n;
  bits_.Put(nbit, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    int k = len[i++];
    if (k <= 6) bits_.Put(3, static_cast<uint32_t>(k));
    else bits_.Put(k - 3, (1u << (k - 3)) - 2);
    if (i == special) {
      while (i < 6 && i < n && len[i] == 0) ++i;
      bits_.Put(2, static_cast<uint32_t>(i - special));
    }
  }
}

// The code-length codes: 0 one zero, 1 a run of 3-18 zeros, 2 a run of 20
// or more, k+2 a length k. `emit(symbol, extra_bits, extra)` receives each
// code with the bits that follow it, for counting and for writing alike.
template <typename Emit>
void BlockCoder::ForEachCLengthCode(int n, Emit emit) const {
  int i = 0;
  while (i < n) {
    int k = c_len_[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    int count = 1;
    while (i < n && c_len_[i] == 0) { ++i; ++count; }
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

int BlockCoder::UsedCLengths() const {
  int n = kNC;
  while (n > 0 && c_len_[n - 1] == 0) --n;
  return n;
}

void BlockCoder::CountTFreq(uint32_t* t_freq) const {
  std::fill(t_freq, t_freq + kNT, 0);
  ForEachCLengthCode(UsedCLengths(), [&](int symbol, int, int) { t_freq[symbol]++; });
}

void BlockCoder::WriteCLengths() {
  const int n = UsedCLengths();
  bits_.Put(kCBit, static_cast<uint32_t>(n));
  ForEachCLengthCode(n, [&](int symbol, int extra_bits, int extra) {
    bits_.Put(t_len_[symbol], t_code_[symbol]);
    if (extra_bits > 0) bits_.Put(extra_bits, static_cast<uint32_t>(extra));
  });
}

void BlockCoder::Flush() {
  if (codes_.empty()) return;
  bits_.Put(16, static_cast<uint32_t>(codes_.size()));

  int c_used = MakeLengths(c_freq_.data(), kNC, c_len_.data());
  if (c_used >= 2) {
    MakeCodes(c_len_.data(), kNC, c_code_.data());
    std::array<uint32_t, kNT> t_freq{};
    CountTFreq(t_freq.data());
    int t_used = MakeLengths(t_freq.data(), kNT, t_len_.data());
    if (t_used >= 2) {
      MakeCodes(t_len_.data(), kNT, t_code_.data());
      WritePtLengths(t_len_.data(), kNT, kTBit, 3);
    } else {
      int root = static_cast<int>(std::find_if(t_freq.begin(), t_freq.end(), [](uint32_t f) { return f; }) - t_freq.begin());
      t_len_.fill(0);
      t_code_.fill(0);
      bits_.Put(kTBit, 0);
      bits_.Put(kTBit, static_cast<uint32_t>(root));
    }
    WriteCLengths();
  } else {
    // One symbol only: every code is that symbol and takes no bits.
    int root = static_cast<int>(std::find_if(c_freq_.begin(), c_freq_.end(), [](uint32_t f) { return f; }) - c_freq_.begin());
    c_len_.fill(0);
    c_code_.fill(0);
    bits_.Put(kTBit, 0);
    bits_.Put(kTBit, 0);
    bits_.Put(kCBit, 0);
    bits_.Put(kCBit, static_cast<uint32_t>(root));
  }

  std::array<uint8_t, kNP> p_len{};
  std::array<uint16_t, kNP> p_code{};
  int p_used = MakeLengths(p_freq_.data(), kNP, p_len.data());
  if (p_used >= 2) {
    MakeCodes(p_len.data(), kNP, p_code.data());
    WritePtLengths(p_len.data(), kNP, kPBit, -1);
  } else {
    int root = 0;
    for (int i = 0; i < kNP; ++i)
      if (p_freq_[i]) root = i;
    bits_.Put(kPBit, 0);
    bits_.Put(kPBit, static_cast<uint32_t>(root));
  }

  for (uint32_t code : codes_) {
    uint32_t c = code & 0xFFFF;
    bits_.Put(c_len_[c], c_code_[c]);
    if (c >= 256) {
      uint32_t p = code >> 16;
      int pc = BitLength(p);
      bits_.Put(p_len[pc], p_code[pc]);
      if (pc > 1) bits_.Put(pc - 1, p);
    }
  }
  codes_.clear();
  c_freq_.fill(0);
  p_freq_.fill(0);
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint32_t Hash3(const uint8_t* p) {
  return ((Load32(p) & 0xFFFFFF) * 2654435761u) >> (32 - kHashBits);
}

inline int MatchLength(const uint8_t* a, const uint8_t* b, int max) {
  int n = 0;
  while (n + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}


uint32_t LiteralCode(uint8_t b) { return b; }
uint32_t MatchCode(int length, int distance) {
  return static_cast<uint32_t>(length - kMinMatch + 256) | (static_cast<uint32_t>(distance - 1) << 16);
}

// Parses buf[start, end) into codes; buf[start - kDicSize, start) (what of
// it exists) is the window it may refer to. buf must hold 8 readable bytes
// past `end`.
void ParseSegment(const uint8_t* buf, size_t start, size_t end, std::vector<uint32_t>& codes) {
  codes.clear();
  std::vector<uint32_t> head(1u << kHashBits, 0);  // position + 1, 0 for none
  std::vector<uint32_t> prev(kDicSize, 0);
  auto insert = [&](size_t pos) {
    uint32_t h = Hash3(buf + pos);
    uint32_t cand = head[h];
    head[h] = static_cast<uint32_t>(pos + 1);
    prev[pos & (kDicSize - 1)] = cand;
    return cand;
  };
  auto longest = [&](size_t pos, uint32_t cand, int best, int max, int& dist) {
    int chain = best >= kGoodLength ? kMaxChain / 4 : kMaxChain;
    size_t limit = pos > static_cast<size_t>(kDicSize) ? pos - kDicSize : 0;
    const uint8_t* q = buf + pos;
    size_t last = pos;
    while (cand != 0) {
      size_t c = cand - 1;
      if (c < limit || c >= last) break;
      last = c;
      const uint8_t* p = buf + c;
      if (p[best] == q[best] && p[0] == q[0] && p[1] == q[1]) {
        int len = MatchLength(p, q, max);
        if (len > best) {
          best = len;
          dist = static_cast<int>(pos - c);
          if (len >= kNiceLength || len >= max) break;
        }
      }
      if (--chain == 0) break;
      cand = prev[c & (kDicSize - 1)];
    }
    return best;
  };

  for (size_t k = start > static_cast<size_t>(kDicSize) ? start - kDicSize : 0; k < start; ++k)
    if (k + kMinMatch <= end) insert(k);
  size_t pos = start;
  int prev_len = 0, prev_dist = 0;
  bool pending = false;  // buf[pos-1] awaits: a literal or the start of prev match
  while (pos < end) {
    int avail = static_cast<int>(std::min<size_t>(end - pos, kMaxMatch));
    int cur_len = 0, cur_dist = 0;
    if (avail >= kMinMatch) {
      uint32_t cand = insert(pos);
      if (prev_len < kMaxLazy) {
        int floor = std::max(prev_len, kMinMatch - 1);
        cur_len = longest(pos, cand, floor, avail, cur_dist);
        if (cur_len <= floor) cur_len = 0;
      }
    }
    if (pending && prev_len >= kMinMatch && cur_len <= prev_len) {
      codes.push_back(MatchCode(prev_len, prev_dist));
      size_t stop = pos - 1 + static_cast<size_t>(prev_len);
      for (size_t k = pos + 1; k < stop; ++k)
        if (k + kMinMatch <= end) insert(k);
      pos = stop;
      prev_len = 0;
      pending = false;
    } else {
      if (pending) codes.push_back(LiteralCode(buf[pos - 1]));
      prev_len = cur_len;
      prev_dist = cur_dist;
      pending = true;
      ++pos;
    }
  }
  if (pending) codes.push_back(prev_len >= kMinMatch ? MatchCode(prev_len, prev_dist) : LiteralCode(buf[pos - 1]));
}

size_t ThreadCount() {
  unsigned n = std::thread::hardware_concurrency();
  return std::clamp<size_t>(n == 0 ? 1 : n, 1, 16);
}

}  // namespace

bool Lh5Encode(const std::function<long long(uint8_t*, size_t)>& read,
               const std::function<bool(const uint8_t*, size_t)>& write,
               uint64_t stop_after, Lh5Result& result) {
  result = Lh5Result{};
  const size_t threads = ThreadCount();
  // Not zeroed: most files are small, and only what is read is touched.
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kKeep + threads * kSegment + 8]);
  std::vector<std::vector<uint32_t>> codes(threads);
  size_t history = 0;  // bytes of window at the front of buf
  bool eof = false;
  uint16_t crc = 0;
  uint64_t total = 0, written = 0;
  BitWriter bits;
  BlockCoder coder(bits);

  auto drain = [&](bool all) {
    auto& out = bits.bytes();
    if (out.empty() || (!all && out.size() < (1u << 16))) return true;
    written += out.size();
    bool ok = write(out.data(), out.size());
    out.clear();
    return ok;
  };

  while (!eof && !result.gave_up) {
    size_t filled = history;
    // Whole segments after the window, so that every segment starts at a
    // multiple of kSegment and there are never more segments than threads.
    const size_t cap = history + threads * kSegment;
    while (filled < cap) {
      long long n = read(buf.get() + filled, cap - filled);
      if (n < 0) return false;
      if (n == 0) { eof = true; break; }
      crc = Crc16(crc, buf.get() + filled, static_cast<size_t>(n));
      filled += static_cast<size_t>(n);
    }
    std::memset(buf.get() + filled, 0, 8);
    total += filled - history;
    size_t segments = (filled - history + kSegment - 1) / kSegment;
    auto parse = [&](size_t i) {
      size_t from = history + i * kSegment;
      ParseSegment(buf.get(), from, std::min(filled, from + kSegment), codes[i]);
    };
    if (segments > 1) {
      std::vector<std::thread> workers;
      for (size_t i = 1; i < segments; ++i) workers.emplace_back(parse, i);
      parse(0);
      for (auto& w : workers) w.join();
    } else if (segments == 1) {
      parse(0);
    }
    for (size_t i = 0; i < segments && !result.gave_up; ++i) {
      for (uint32_t code : codes[i]) {
        coder.Add(code);
        if (coder.Full()) {
          coder.Flush();
          if (!drain(false)) return false;
          if (written + bits.bytes().size() > stop_after) {
            result.gave_up = true;
            break;
          }
        }
      }
    }
    // The window for the next round.
    size_t keep = std::min(filled, kKeep);
    std::memmove(buf.get(), buf.get() + filled - keep, keep);
    history = keep;
  }
  if (!result.gave_up) {
    coder.Flush();
    bits.FlushBits();
  }
  if (!drain(true)) return false;
  result.bytes_in = total;
  result.bytes_out = written;
  result.crc = crc;
  if (!result.gave_up && written > stop_after) result.gave_up = true;
  return true;
}

}  // namespace vu::unlha
