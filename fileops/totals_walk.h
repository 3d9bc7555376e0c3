// The totals of a job's entries (files, folders, bytes), found by a walk
// that runs on a thread of its own beside the job (TotalsWalker), so that
// the job never waits for it. It reads the disk directly, not through the
// job's FsPort, since it changes nothing and the job must not depend on it:
// a walk that fails only leaves the totals unknown.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/fs.h"

namespace vu::fileops {

struct Totals {
  std::uint64_t files = 0;    // files and links
  std::uint64_t folders = 0;
  std::uint64_t bytes = 0;    // file data
};

// The walk itself, one look at a time: Next() tells what to read, the look
// reads it (touching nothing of the walk, so that the walk can be shared
// meanwhile), Apply() adds what it found.
class TotalsWalk {
 public:
  enum class State { Counting, Known, Unknown };

  // One lstat of an entry, or one listing of a folder in it.
  struct Look {
    std::string path;
    bool entry = false;  // the entry itself, else a folder in it
    fs::FsError error = fs::FsError::None;
    fs::Node node;         // of the entry
    fs::FolderTally tally;  // of the folder
    // `stop`, once true, cuts a listing short.
    void Read(const std::atomic<bool>* stop = nullptr);
  };

  // `paths`: the entries' full paths, in the job's order.
  explicit TotalsWalk(std::vector<std::string> paths);

  // The next look; false once the walk has ended.
  bool Next(Look& look);
  // What `look`, the one Next() gave last, found.
  void Apply(Look& look);
  // Entry `i` may be renamed now: a look at it that fails meanwhile is held
  // (on_hold()) until Renamed() or NotRenamed() tells what became of it.
  void Renaming(size_t i);
  // Entry `i` was renamed whole to `to`: what is left of it is read there,
  // and a look at it that failed under way is taken again at the new place.
  void Renamed(size_t i, const std::string& to);
  // Entry `i` was not renamed whole: a look held for it is a failure.
  void NotRenamed(size_t i);
  bool on_hold() const { return held_; }
  // The walk cannot go on: the totals stay unknown.
  void Abandon() { state_ = State::Unknown; }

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
  std::string looking_at_;            // the path of the look under way, moved by Renamed
  bool looking_ = false, moved_while_looking_ = false;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t renaming_ = kNone;  // the entry a rename may be under way for
  bool held_ = false;
  Totals totals_, at_entry_start_;
  std::vector<Totals> per_entry_;
  State state_ = State::Counting;
};

// A TotalsWalk on a thread of its own, started at once; what it has found
// can be read at any time from another thread. Stop() (or the end of the
// walker) ends the walk where it is and joins the thread.
class TotalsWalker {
 public:
  explicit TotalsWalker(std::vector<std::string> paths);
  ~TotalsWalker();
  TotalsWalker(const TotalsWalker&) = delete;
  TotalsWalker& operator=(const TotalsWalker&) = delete;

  void Stop();
  // As TotalsWalk's: the job tells of its renames.
  void Renaming(size_t i);
  void Renamed(size_t i, const std::string& to);
  void NotRenamed(size_t i);
  // Waits until entry `i` has been counted (true, its totals in `out`) or
  // the walk has ended without it (false).
  bool WaitForEntry(size_t i, Totals& out) const;

  TotalsWalk::State state() const;
  Totals totals() const;
  // The state and the totals as one reading.
  void Read(TotalsWalk::State& state, Totals& totals) const;
  bool entry(size_t i, Totals& out) const;

 private:
  void Run();
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  TotalsWalk walk_;
  std::atomic<bool> stop_{false};
  bool ended_ = false;  // the thread has left its loop
  std::thread thread_;
};

}  // namespace vu::fileops
