#include "fileops/totals_walk.h"

#include "platform/fs/fs.h"
#include "platform/fs/path.h"

namespace vu::fileops {

using fs::NodeKind;

TotalsWalk::TotalsWalk(std::vector<std::string> paths) : paths_(std::move(paths)) {
  if (paths_.empty()) state_ = State::Known;
}

void TotalsWalk::EndEntry() {
  Totals t{totals_.files - at_entry_start_.files, totals_.folders - at_entry_start_.folders,
           totals_.bytes - at_entry_start_.bytes};
  per_entry_.push_back(t);
  at_entry_start_ = totals_;
  if (++next_ == paths_.size()) state_ = State::Known;
}

void TotalsWalk::Renamed(size_t i, const std::string& to) {
  if (i < next_ || i >= paths_.size()) return;
  const std::string from = paths_[i];
  paths_[i] = to;
  if (i != next_) return;
  for (auto& f : folders_)
    if (f.compare(0, from.size(), from) == 0) f = to + f.substr(from.size());
}

bool TotalsWalk::Step() {
  if (state_ != State::Counting) return false;
  if (folders_.empty()) {
    fs::Node n;
    if (fs::LstatNode(paths_[next_], n) != fs::FsError::None) {
      state_ = State::Unknown;
      return false;
    }
    if (n.kind == NodeKind::Directory) {
      ++totals_.folders;
      folders_.push_back(paths_[next_]);
    } else {
      ++totals_.files;
      if (n.kind == NodeKind::File) totals_.bytes += n.size;
      EndEntry();
    }
    return state_ == State::Counting;
  }
  std::string dir = std::move(folders_.back());
  folders_.pop_back();
  std::vector<fs::Node> children;
  if (fs::ListNodes(dir, children) != fs::FsError::None) {
    state_ = State::Unknown;
    return false;
  }
  for (const auto& c : children) {
    if (c.kind == NodeKind::Directory) {
      ++totals_.folders;
      folders_.push_back(JoinPath(dir, c.name));
    } else if (c.kind != NodeKind::Special) {
      ++totals_.files;
      if (c.kind == NodeKind::File) totals_.bytes += c.size;
    }
  }
  if (folders_.empty()) EndEntry();
  return state_ == State::Counting;
}

}  // namespace vu::fileops
