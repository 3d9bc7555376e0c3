#include "unlha/lh5_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "unlha/lh5_format.h"
#include "unlha/lh5_match_finder.h"

namespace vu::unlha {
namespace {

// Input bytes per block. Each block gets tables of its own; this size came
// out smallest on text and binaries alike.
constexpr size_t kBlockBytes = 32768;
static_assert(kBlockBytes <= kMaxBlockCodes);

// A match this long is taken as it is: its inside is not searched, and no
// shorter length is weighed against it.
constexpr int kNiceLength = 128;

// The bits each literal/length symbol and each position code (with the
// bits of the distance that follow it) are expected to take.
struct Costs {
  std::array<float, kNC> symbol{};
  std::array<float, kNP> position{};
  float Distance(int distance) const { return position[BitLength(static_cast<uint32_t>(distance - 1))]; }
};

template <size_t N>
void EntropyCosts(const std::array<uint32_t, N>& freq, std::array<float, N>& cost) {
  uint64_t total = 0;
  for (uint32_t f : freq) total += f;
  const double all = static_cast<double>(std::max<uint64_t>(total, 1));
  // A symbol not seen yet is priced as one a little rarer than any seen.
  const float unseen = static_cast<float>(std::log2(all) + 2.0);
  for (size_t i = 0; i < N; ++i)
    cost[i] = freq[i] ? static_cast<float>(std::log2(all / freq[i])) : unseen;
}

Costs CostsOf(const std::vector<uint32_t>& codes) {
  std::array<uint32_t, kNC> c_freq{};
  std::array<uint32_t, kNP> p_freq{};
  for (uint32_t code : codes) {
    uint32_t s = SymbolOf(code);
    c_freq[s]++;
    if (s >= 256) p_freq[PositionSlotOf(code)]++;
  }
  Costs costs;
  EntropyCosts(c_freq, costs.symbol);
  EntropyCosts(p_freq, costs.position);
  for (int slot = 2; slot < kNP; ++slot) costs.position[slot] += static_cast<float>(slot - 1);
  return costs;
}

// The matches of one block's positions: those of position i are
// matches[first[i], first[i + 1]).
struct BlockMatches {
  std::vector<Match> matches;
  std::vector<uint32_t> first;
};

// The longest match at each position, as a first guess at the statistics.
void GreedyParse(const uint8_t* bytes, size_t n, const BlockMatches& m, std::vector<uint32_t>& codes) {
  codes.clear();
  size_t i = 0;
  while (i < n) {
    uint32_t a = m.first[i], b = m.first[i + 1];
    if (a == b) {
      codes.push_back(LiteralCode(bytes[i]));
      ++i;
      continue;
    }
    const Match& longest = m.matches[b - 1];
    int len = static_cast<int>(std::min<size_t>(longest.length, n - i));
    if (len < kMinMatch) {
      codes.push_back(LiteralCode(bytes[i]));
      ++i;
      continue;
    }
    codes.push_back(MatchCode(len, longest.distance));
    i += static_cast<size_t>(len);
  }
}

// The cheapest codes for the block under `costs`: the shortest path over
// its positions, each step a literal or one of the matches found there.
class OptimalParser {
 public:
  void Parse(const uint8_t* bytes, size_t n, const BlockMatches& m, const Costs& costs,
             std::vector<uint32_t>& codes) {
    cost_.assign(n + 1, std::numeric_limits<float>::infinity());
    step_.resize(n + 1);
    code_.resize(n + 1);
    cost_[0] = 0;
    for (size_t i = 0; i < n; ++i) {
      const float here = cost_[i];
      float lit = here + costs.symbol[bytes[i]];
      if (lit < cost_[i + 1]) {
        cost_[i + 1] = lit;
        step_[i + 1] = 1;
        code_[i + 1] = LiteralCode(bytes[i]);
      }
      uint32_t a = m.first[i], b = m.first[i + 1];
      if (a == b) continue;
      const int room = static_cast<int>(std::min<size_t>(n - i, kMaxMatch));
      auto relax = [&](int len, int distance, float base) {
        float c = base + costs.symbol[static_cast<size_t>(len - kMinMatch + 256)];
        if (c < cost_[i + static_cast<size_t>(len)]) {
          cost_[i + static_cast<size_t>(len)] = c;
          step_[i + static_cast<size_t>(len)] = static_cast<uint16_t>(len);
          code_[i + static_cast<size_t>(len)] = MatchCode(len, distance);
        }
      };
      const Match& longest = m.matches[b - 1];
      if (longest.length >= kNiceLength) {
        const int len = std::min<int>(longest.length, room);
        if (len >= kMinMatch) relax(len, longest.distance, here + costs.Distance(longest.distance));
        continue;
      }
      int done = kMinMatch - 1;  // lengths up to this one are weighed
      for (uint32_t k = a; k < b && done < room; ++k) {
        const int top = std::min<int>(m.matches[k].length, room);
        const float base = here + costs.Distance(m.matches[k].distance);
        for (int len = done + 1; len <= top; ++len) relax(len, m.matches[k].distance, base);
        done = std::max(done, top);
      }
    }
    codes.clear();
    for (size_t j = n; j > 0; j -= step_[j]) codes.push_back(code_[j]);
    std::reverse(codes.begin(), codes.end());
  }

 private:
  std::vector<float> cost_;
  std::vector<uint16_t> step_;
  std::vector<uint32_t> code_;
};

}  // namespace

void EncodeSegment(const uint8_t* buf, size_t start, size_t end, BitWriter& out) {
  MatchFinder finder(buf);
  auto limit_at = [&](size_t pos) { return static_cast<int>(std::min<size_t>(end - pos, kMaxMatch)); };
  for (size_t k = start > static_cast<size_t>(kDicSize) ? start - kDicSize : 0; k < start; ++k)
    if (k + kMinMatch <= end) finder.Insert(k, limit_at(k));

  BlockMatches m;
  OptimalParser parser;
  std::vector<uint32_t> codes, best;
  std::array<Match, kMaxMatch> found;
  for (size_t from = start; from < end; from += kBlockBytes) {
    const size_t n = std::min(end - from, kBlockBytes);
    m.matches.clear();
    m.first.assign(n + 1, 0);
    size_t inside = 0;  // positions left inside a long match
    for (size_t i = 0; i < n; ++i) {
      const size_t pos = from + i;
      m.first[i] = static_cast<uint32_t>(m.matches.size());
      if (pos + kMinMatch > end) continue;
      if (inside > 0) {
        finder.Insert(pos, limit_at(pos));
        --inside;
        continue;
      }
      int count = finder.Find(pos, limit_at(pos), found.data());
      m.matches.insert(m.matches.end(), found.begin(), found.begin() + count);
      if (count > 0 && found[count - 1].length >= kNiceLength) inside = found[count - 1].length - 1;
    }
    m.first[n] = static_cast<uint32_t>(m.matches.size());

    const uint8_t* bytes = buf + from;
    GreedyParse(bytes, n, m, best);
    parser.Parse(bytes, n, m, CostsOf(best), codes);
    WriteBlock(codes.data(), codes.size(), out);
  }
}

}  // namespace vu::unlha
