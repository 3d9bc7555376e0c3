#include "unlha/lh5_match_finder.h"

#include <cstring>

#include "unlha/lh5_format.h"

namespace vu::unlha {
namespace {

// Few buckets: the tables stay in the cache, and a bucket shared by other
// three-byte strings costs the tree a step or two, not a match.
constexpr int kHashBits = 12;
// Twice the window, so that a node still linked but too far is never
// overwritten by a newer one before it is recognised as too far.
constexpr size_t kSlots = 2 * kDicSize;
// How many nodes one walk visits at most: more finds a little more, slower.
constexpr int kDepth = 48;

inline uint32_t Hash3(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return ((v & 0xFFFFFF) * 2654435761u) >> (32 - kHashBits);
}

inline int CommonLength(const uint8_t* a, const uint8_t* b, int from, int max) {
  int n = from;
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

}  // namespace

MatchFinder::MatchFinder(const uint8_t* buf)
    : buf_(buf), head_(size_t{1} << kHashBits, 0), tree_(new uint32_t[2 * kSlots]) {}

template <bool kReport>
int MatchFinder::Walk(size_t pos, int limit, Match* out) {
  const uint8_t* cur = buf_ + pos;
  uint32_t& head = head_[Hash3(cur)];
  uint32_t cand = head;
  head = static_cast<uint32_t>(pos + 1);
  // Where the next smaller and the next greater node will hang.
  uint32_t* smaller = &tree_[2 * (pos % kSlots)];
  uint32_t* greater = smaller + 1;
  int smaller_len = 0, greater_len = 0;  // what every node on each side shares with cur
  int best = kMinMatch - 1;
  int found = 0;
  for (int depth = kDepth; depth > 0 && cand != 0; --depth) {
    size_t c = cand - 1;
    size_t distance = pos - c;
    if (distance > static_cast<size_t>(kDicSize)) break;
    uint32_t* node = &tree_[2 * (c % kSlots)];
    const uint8_t* p = buf_ + c;
    int len = smaller_len < greater_len ? smaller_len : greater_len;
    len = CommonLength(p, cur, len, limit);
    if (kReport && len > best) {
      best = len;
      out[found++] = Match{static_cast<uint16_t>(len), static_cast<uint16_t>(distance)};
    }
    if (len >= limit) {
      // cur replaces the node, which drops out of the tree.
      *smaller = node[0];
      *greater = node[1];
      return found;
    }
    if (p[len] < cur[len]) {
      *smaller = cand;
      smaller = node + 1;
      smaller_len = len;
      cand = *smaller;
    } else {
      *greater = cand;
      greater = node;
      greater_len = len;
      cand = *greater;
    }
  }
  *smaller = 0;
  *greater = 0;
  return found;
}

template int MatchFinder::Walk<true>(size_t, int, Match*);
template int MatchFinder::Walk<false>(size_t, int, Match*);

}  // namespace vu::unlha
