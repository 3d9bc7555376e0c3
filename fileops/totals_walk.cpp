/*
 * Counts files, folders and bytes below a list of paths, with a stack of folders still to list in
 * place of recursion. The walker's thread takes and applies each look under the mutex but reads
 * the disk with the mutex free, so the job can report a rename in the middle of a read. Such a
 * report rewrites the paths still to be read. A failed read ends the count as unknown unless a
 * rename may explain it.
 */
#include "fileops/totals_walk.h"

#include <system_error>

#include "platform/fs/path.h"

namespace vu::fileops {

using fs::NodeKind;

namespace {

// `path` with the leading folder `from` (or `path` itself) made `to`.
bool MovedAlong(std::string& path, const std::string& from, const std::string& to) {
  if (path.compare(0, from.size(), from) != 0) return false;
  // Without this, a rename of /a/b would also claim /a/bc.
  if (path.size() != from.size() && path[from.size()] != '/') return false;
  path = to + path.substr(from.size());
  return true;
}

}  // namespace

void TotalsWalk::Look::Read(const std::atomic<bool>* stop) {
  error = entry ? fs::LstatNode(path, node) : fs::TallyFolder(path, tally, stop);
}

TotalsWalk::TotalsWalk(std::vector<std::string> paths) : paths_(std::move(paths)) {
  if (paths_.empty()) state_ = State::Known;
}

void TotalsWalk::EndEntry() {
  // The entry's share is what the running totals gained since it began: 14 files now and 10 then
  // gives 4.
  Totals t{totals_.files - at_entry_start_.files, totals_.folders - at_entry_start_.folders,
           totals_.bytes - at_entry_start_.bytes};
  per_entry_.push_back(t);
  at_entry_start_ = totals_;
  if (++next_ == paths_.size()) state_ = State::Known;
}

void TotalsWalk::Renaming(size_t i) { renaming_ = i; }

void TotalsWalk::NotRenamed(size_t i) {
  if (renaming_ != i) return;
  renaming_ = kNone;
  if (held_) {
    held_ = false;
    state_ = State::Unknown;
  }
}

void TotalsWalk::Renamed(size_t i, const std::string& to) {
  if (renaming_ == i) {
    renaming_ = kNone;
    held_ = false;
  }
  if (i < next_ || i >= paths_.size()) return;
  const std::string from = paths_[i];
  paths_[i] = to;
  // A later entry is read from its new path when its turn comes. For the one being walked, the
  // folders still to list and the look under way must move too.
  if (i != next_) return;
  for (auto& f : folders_) MovedAlong(f, from, to);
  if (looking_ && MovedAlong(looking_at_, from, to)) moved_while_looking_ = true;
}

bool TotalsWalk::Next(Look& look) {
  if (state_ != State::Counting || held_) return false;
  // EndEntry() runs as soon as no folder is left, so an empty stack here means the entry itself is
  // still to be looked at.
  look.entry = folders_.empty();
  if (look.entry) {
    looking_at_ = paths_[next_];
  } else {
    looking_at_ = std::move(folders_.back());
    folders_.pop_back();
  }
  // The look gets a copy, since Renamed() may change looking_at_ while the thread reads without
  // the lock.
  look.path = looking_at_;
  looking_ = true;
  moved_while_looking_ = false;
  return true;
}

void TotalsWalk::Apply(Look& look) {
  looking_ = false;
  if (look.error != fs::FsError::None) {
    // Gone from under the look by the job's rename: looked at again at the
    // new place, once the job has told where that is.
    if (!moved_while_looking_ && renaming_ != next_) {
      state_ = State::Unknown;
      return;
    }
    if (!moved_while_looking_) held_ = true;
    // An entry's own look needs no putting back: next_ has not moved, so Next() takes its path
    // again.
    if (!look.entry) folders_.push_back(std::move(looking_at_));
    return;
  }
  if (look.entry) {
    if (look.node.kind == NodeKind::Directory) {
      ++totals_.folders;
      folders_.push_back(std::move(looking_at_));
    } else {
      ++totals_.files;
      if (look.node.kind == NodeKind::File) totals_.bytes += look.node.size;
      EndEntry();
    }
    return;
  }
  const fs::FolderTally& t = look.tally;
  totals_.files += t.files;
  totals_.bytes += t.bytes;
  // Subfolders are counted here, by their parent's listing, so their own looks add only what they
  // contain.
  totals_.folders += t.folders.size();
  // Taken in listing order, the way a copy or a delete goes, so that a walk
  // faster than the job stays ahead of a delete instead of meeting the
  // folders it already removed.
  for (auto it = t.folders.rbegin(); it != t.folders.rend(); ++it) folders_.push_back(JoinPath(looking_at_, *it));
  if (folders_.empty()) EndEntry();
}

// ---- TotalsWalker

TotalsWalker::TotalsWalker(std::vector<std::string> paths) : walk_(std::move(paths)) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to count with: the totals stay unknown, the job goes on.
    std::lock_guard lock(mutex_);
    walk_.Abandon();
    // No thread will set this, and WaitForEntry() would wait for good without it.
    ended_ = true;
  }
}

TotalsWalker::~TotalsWalker() { Stop(); }

void TotalsWalker::Run() {
  TotalsWalk::Look look;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_.load(std::memory_order_relaxed) || !walk_.on_hold(); });
    if (stop_.load(std::memory_order_relaxed) || !walk_.Next(look)) break;
    lock.unlock();
    look.Read(&stop_);
    lock.lock();
    // A stopped listing may be cut short, so its tally is dropped.
    if (stop_.load(std::memory_order_relaxed)) break;
    walk_.Apply(look);
    changed_.notify_all();
  }
  ended_ = true;
  changed_.notify_all();
}

void TotalsWalker::Stop() {
  {
    // The flag is set under the mutex so that the thread cannot miss the notification between
    // testing it and going to sleep.
    std::lock_guard lock(mutex_);
    stop_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TotalsWalker::Renaming(size_t i) {
  std::lock_guard lock(mutex_);
  walk_.Renaming(i);
}

void TotalsWalker::Renamed(size_t i, const std::string& to) {
  {
    std::lock_guard lock(mutex_);
    walk_.Renamed(i, to);
  }
  changed_.notify_all();
}

void TotalsWalker::NotRenamed(size_t i) {
  {
    std::lock_guard lock(mutex_);
    walk_.NotRenamed(i);
  }
  changed_.notify_all();
}

bool TotalsWalker::WaitForEntry(size_t i, Totals& out) const {
  std::unique_lock lock(mutex_);
  // The thread that owes the news of a rename must not wait here for that entry first: a walk on
  // hold counts nothing until told.
  changed_.wait(lock, [&] { return ended_ || walk_.entry_known(i); });
  if (!walk_.entry_known(i)) return false;
  out = walk_.entry(i);
  return true;
}

TotalsWalk::State TotalsWalker::state() const {
  std::lock_guard lock(mutex_);
  return walk_.state();
}

Totals TotalsWalker::totals() const {
  std::lock_guard lock(mutex_);
  return walk_.totals();
}

void TotalsWalker::Read(TotalsWalk::State& state, Totals& totals) const {
  std::lock_guard lock(mutex_);
  state = walk_.state();
  totals = walk_.totals();
}

bool TotalsWalker::entry(size_t i, Totals& out) const {
  std::lock_guard lock(mutex_);
  if (!walk_.entry_known(i)) return false;
  out = walk_.entry(i);
  return true;
}

}  // namespace vu::fileops
