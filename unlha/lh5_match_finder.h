// Matches for the -lh5- parser: a binary tree per hash of the next three
// bytes, over the last kDicSize positions, ordered by the strings that start
// there. Inserting a position walks its tree once and yields, at the same
// cost, the nearest match of every length that can be had there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vu::unlha {

struct Match {
  uint16_t length;
  uint16_t distance;
};

class MatchFinder {
 public:
  // `buf` holds the bytes, with 8 readable bytes past any `limit` given.
  explicit MatchFinder(const uint8_t* buf);

  // Inserts `pos` and writes to `out` its matches against the window
  // before it, each longer and (as a rule) farther than the one before,
  // none longer than `limit` (at least kMinMatch). Returns their number,
  // at most kMaxMatch - kMinMatch + 1.
  int Find(size_t pos, int limit, Match* out) { return Walk<true>(pos, limit, out); }
  // Inserts `pos` only.
  void Insert(size_t pos, int limit) { Walk<false>(pos, limit, nullptr); }

 private:
  template <bool kReport>
  int Walk(size_t pos, int limit, Match* out);

  const uint8_t* buf_;
  std::vector<uint32_t> head_;  // per hash: newest position + 1, 0 for none
  // Per position slot: smaller and greater child + 1. Left uninitialised:
  // a slot is written when its position is inserted, before any walk reads it.
  std::unique_ptr<uint32_t[]> tree_;
};

}  // namespace vu::unlha
