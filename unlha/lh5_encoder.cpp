#include "unlha/lh5_encoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "unlha/crc16.h"
#include "unlha/lh5_block_writer.h"
#include "unlha/lh5_format.h"
#include "unlha/lh5_parser.h"

namespace vu::unlha {
namespace {

// Segments read and coded at a time: enough to keep every thread busy.
constexpr size_t kSegmentsPerRound = 32;
constexpr size_t kKeep = kDicSize;       // history kept when the buffer slides

}  // namespace

size_t EncoderThreads() {
  unsigned n = std::thread::hardware_concurrency();
  return std::clamp<size_t>(n == 0 ? 1 : n, 1, 16);
}

bool Lh5Encode(const std::function<long long(uint8_t*, size_t)>& read,
               const std::function<bool(const uint8_t*, size_t)>& write,
               uint64_t stop_after, Lh5Result& result) {
  result = Lh5Result{};
  const size_t threads = EncoderThreads();
  // Not zeroed: most files are small, and only what is read is touched.
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kKeep + kSegmentsPerRound * kSegmentBytes + 8]);
  std::vector<BitWriter> coded(kSegmentsPerRound);
  size_t history = 0;  // bytes of window at the front of buf
  bool eof = false;
  uint16_t crc = 0;
  uint64_t total = 0, written = 0;
  BitWriter bits;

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
    // multiple of kSegmentBytes whatever the number of threads.
    const size_t cap = history + kSegmentsPerRound * kSegmentBytes;
    while (filled < cap) {
      long long n = read(buf.get() + filled, cap - filled);
      if (n < 0) return false;
      if (n == 0) { eof = true; break; }
      crc = Crc16(crc, buf.get() + filled, static_cast<size_t>(n));
      filled += static_cast<size_t>(n);
    }
    std::memset(buf.get() + filled, 0, 8);
    total += filled - history;
    size_t segments = (filled - history + kSegmentBytes - 1) / kSegmentBytes;
    std::atomic<size_t> next{0};
    auto code = [&] {
      for (size_t i; (i = next.fetch_add(1)) < segments;) {
        size_t from = history + i * kSegmentBytes;
        coded[i] = BitWriter();
        EncodeSegment(buf.get(), from, std::min(filled, from + kSegmentBytes), coded[i]);
      }
    };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < std::min(segments, threads); ++i) workers.emplace_back(code);
    code();
    for (auto& w : workers) w.join();
    for (size_t i = 0; i < segments; ++i) {
      bits.Append(coded[i]);
      if (!drain(false)) return false;
    }
    if (written + bits.bytes().size() > stop_after) result.gave_up = true;
    // The window for the next round.
    size_t keep = std::min(filled, kKeep);
    std::memmove(buf.get(), buf.get() + filled - keep, keep);
    history = keep;
  }
  if (!result.gave_up) bits.FlushBits();
  if (!drain(true)) return false;
  result.bytes_in = total;
  result.bytes_out = written;
  result.crc = crc;
  if (!result.gave_up && written > stop_after) result.gave_up = true;
  return true;
}

}  // namespace vu::unlha
