// The totals of a job's entries (files, folders, bytes), found by a walk
// that runs ahead of the job in the same ticks: one look per Step(). It
// reads the disk directly, not through the job's FsPort, since it changes
// nothing and the job must not depend on it: a walk that fails only leaves
// the totals unknown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vu::fileops {

struct Totals {
  std::uint64_t files = 0;    // files and links
  std::uint64_t folders = 0;
  std::uint64_t bytes = 0;    // file data
};

class TotalsWalk {
 public:
  enum class State { Counting, Known, Unknown };

  // `paths`: the entries' full paths, in the job's order.
  explicit TotalsWalk(std::vector<std::string> paths);

  // One lstat of an entry or one listing of a folder; false once ended.
  bool Step();
  // Entry `i` was renamed whole to `to`: what is left of it is read there.
  void Renamed(size_t i, const std::string& to);

  State state() const { return state_; }
  // What the walk has found so far (all of it once Known).
  const Totals& totals() const { return totals_; }
  // The totals of entry `i`, once the walk has gone past it.
  bool entry_known(size_t i) const { return i < per_entry_.size(); }
  const Totals& entry(size_t i) const { return per_entry_[i]; }

 private:
  void EndEntry();
  std::vector<std::string> paths_;
  size_t next_ = 0;
  std::vector<std::string> folders_;  // of the entry being walked
  Totals totals_, at_entry_start_;
  std::vector<Totals> per_entry_;
  State state_ = State::Counting;
};

}  // namespace vu::fileops
