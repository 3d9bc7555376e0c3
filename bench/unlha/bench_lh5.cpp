// Throughput of the -lh5- encoder and of CRC-16 on text and on random
// bytes; the whole-archive comparison with jlha and gzip is bench/unlha.sh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "unlha/crc16.h"
#include "unlha/lh5_encoder.h"

namespace {

// Source-like text with many repeats for the encoder to match. The fixed seed keeps the input the
// same from run to run.
std::string Text(size_t n) {
  std::string s;
  std::mt19937 rng(1);
  static const char* words[] = {"class ", "const ", "return ", "void ", "int ", "std::string ", ";\n", "{\n", "}\n"};
  while (s.size() < n) s += words[rng() % 9] + std::to_string(rng() % 100);
  // The last word and number may overshoot n, so the excess is cut off.
  s.resize(n);
  return s;
}

// Keeps the low eight bits of each draw, which leaves the encoder next to nothing to match.
std::string Random(size_t n) {
  std::mt19937 rng(2);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

void Encode(benchmark::State& state, const std::string& data) {
  for (auto _ : state) {
    // Starts again at 0 in each iteration; otherwise the second would find the input used up.
    size_t at = 0;
    vu::unlha::Lh5Result r;
    vu::unlha::Lh5Encode(
        [&](uint8_t* p, size_t n) -> long long {
          // Hands out at most what is left, so the reader returns 0 once the data is exhausted.
          n = std::min(n, data.size() - at);
          std::memcpy(p, data.data() + at, n);
          at += n;
          return static_cast<long long>(n);
        },
        [](const uint8_t*, size_t) { return true; }, UINT64_MAX, r);
    benchmark::DoNotOptimize(r.bytes_out);
  }
  // Counts input bytes, not encoded ones, so text and random data compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// The static string is built on the first call alone; the library may call the function several
// times to settle the iteration count.
void BM_Lh5Text(benchmark::State& state) { static const std::string d = Text(4 << 20); Encode(state, d); }
void BM_Lh5Random(benchmark::State& state) { static const std::string d = Random(4 << 20); Encode(state, d); }
void BM_Crc16(benchmark::State& state) {
  static const std::string d = Random(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(vu::unlha::Crc16(0, d.data(), d.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

BENCHMARK(BM_Lh5Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lh5Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc16);

}  // namespace

BENCHMARK_MAIN();
