#include "fileops/jobs.h"

#include "filelist/listing.h"
#include "platform/fs/path.h"

namespace vu::fileops {

using fs::FsError;

namespace {

std::string Quoted(const std::string& name) { return "「" + name + "」"; }

FsError FirstError(const TreeReport& r) {
  return r.failures.empty() ? FsError::PathFileAccess : r.failures.front().error;
}

}  // namespace

MoveJob::MoveJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
                 std::string dest_dir, std::uint64_t slice_bytes)
    : Job(fs, std::move(source_dir), entries), dest_dir_(std::move(dest_dir)), slice_(slice_bytes) {}

std::string MoveJob::Destination() const { return JoinPath(dest_dir_, EntryName(results_[next_].entry)); }

void MoveJob::Stop(EntryOutcome outcome, FsError e) {
  EntryResult& res = results_[next_];
  res.outcome = outcome;
  res.error = e;
  stopped_ = true;
  std::string name = Quoted(EntryName(res.entry));
  if (outcome == EntryOutcome::Refused && e == FsError::FileExists)
    notices_.push_back(name + "は移動先と同じディレクトリにあります");
  else if (outcome == EntryOutcome::Refused)
    notices_.push_back(name + "はそれ自身の中へ移動できません");
  else
    notices_.push_back(name + "を移動できなかったので元の場所に残しました\r" + fs::FsErrorText(e));
  tree_ = nullptr;
}

void MoveJob::PutBack(FsError e) {
  undo_cause_ = e;
  undo_ = std::make_unique<MoveUndo>(fs_);
  if (move_) {
    const auto& renamed = move_->renamed();
    for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) undo_->RenameBack(it->to, it->from);
  } else if (copy_) {
    const auto& arrived = copy_->arrived();
    const auto& staged = copy_->staged();
    // Sources already deleted come back first, from their copies.
    size_t deleted = phase_ == Phase::Delete ? step_ : 0;
    for (size_t i = deleted; i-- > 0;) undo_->RestoreSource(arrived[i]);
    for (size_t i = 0; i < deleted; ++i)
      if (arrived[i].is_dir()) undo_->FinishRestoredFolder(arrived[i]);
    size_t placed = phase_ == Phase::Delete ? staged.size() : phase_ == Phase::Place ? step_ : 0;
    for (size_t i = placed; i-- > 0;) {
      if (swapped_[i]) undo_->SwapBack(staged[i].tmp, staged[i].to);
      // A file replaced outright (no swap on this file system) holds a whole
      // copy of its source, which stays whole as well: it is left as it is.
    }
    for (size_t i = placed; i < staged.size(); ++i) undo_->Remove(staged[i].tmp, false);
    const auto& made = copy_->made();
    for (auto it = made.rbegin(); it != made.rend(); ++it) undo_->Remove(it->path, it->is_dir);
  }
  tree_ = nullptr;
  if (undo_->empty()) {
    // Nothing had changed yet: the entry simply stays.
    undo_.reset();
    move_.reset();
    copy_.reset();
    if (e == FsError::None)
      results_[next_].outcome = EntryOutcome::Cancelled;
    else
      Stop(EntryOutcome::Left, e);
    phase_ = Phase::Start;
    return;
  }
  phase_ = Phase::Undo;
}

void MoveJob::EndPutBack() {
  EntryResult& res = results_[next_];
  res.outcome = EntryOutcome::PutBack;
  res.error = undo_cause_;
  for (const auto& l : undo_->left())
    notices_.push_back(Quoted(l.path) + "は元に戻せずに残りました\r" + fs::FsErrorText(l.error));
  // A failure stops the move there, so that another destination can be
  // chosen; 中止 ends it.
  stopped_ = !cancel_asked_;
  move_.reset();
  copy_.reset();
}

void MoveJob::Moved() {
  if (move_) {
    // A rename takes a whole tree at once: it counts what the walk found there.
    if (Totals t; walk_->entry(next_, t)) {
      files_done_ += t.files;
      bytes_done_ += t.bytes;
    } else {
      Count(move_->report());
    }
  }
  results_[next_++].outcome = EntryOutcome::Done;
  ++moved_;
  phase_ = Phase::Start;
  tree_ = nullptr;
  move_.reset();
  copy_.reset();
}

std::string MoveJob::Doing() const { return undo_ ? "元に戻しています" : ""; }

bool MoveJob::Work() {
  if (phase_ == Phase::Undo) {
    if (undo_->Step()) return true;
    EndPutBack();
    return false;
  }
  if (stopped_ || next_ >= results_.size()) return false;
  if (phase_ == Phase::Start) {
    if (cancel_asked_) return false;
    const std::string from = SourcePath(next_), to = Destination();
    if (IsIntoItself(fs_, from, dest_dir_)) {
      Stop(EntryOutcome::Refused, FsError::PathFileAccess);
      return false;
    }
    fs::Node src, dest, here;
    FsError e = fs_.Lstat(from, src);
    if (e == FsError::None) e = fs_.Stat(dest_dir_, dest);
    if (e != FsError::None) {
      Stop(EntryOutcome::Left, e);
      return false;
    }
    // Into the folder it already lies in: nothing to move.
    if (fs_.Stat(source_dir_, here) == FsError::None && here.device == dest.device && here.inode == dest.inode) {
      Stop(EntryOutcome::Refused, FsError::FileExists);
      return false;
    }
    if (src.device == dest.device) {
      move_ = std::make_unique<TreeMove>(fs_, from, to);
      tree_ = &move_->report();
      phase_ = Phase::Rename;
      step_ = 0;
      walk_->Renaming(next_);
    } else {
      copy_ = std::make_unique<TreeCopy>(fs_, from, to, slice_);
      copy_->SetReplacementsAside();
      tree_ = &copy_->report();
      phase_ = Phase::Copy;
    }
    return true;
  }
  return move_ ? StepRenameRoad() : StepCopyRoad();
}

bool MoveJob::StepRenameRoad() {
  if (phase_ == Phase::Rename) {
    const bool first = step_ == 0;
    step_ = 1;
    bool more = move_->Step();
    // The first step takes the whole entry in one rename or none: the walk
    // counts on at its new place, or counts no more on a rename.
    if (first) {
      if (move_->renamed().size() == 1 && move_->renamed()[0].from == SourcePath(next_))
        walk_->Renamed(next_, move_->renamed()[0].to);
      else
        walk_->NotRenamed(next_);
    }
    const TreeReport& r = move_->report();
    if (r.missing > 0) {
      move_->Cancel();
      PutBack(FirstError(r));
      return true;
    }
    if (more) return true;
    if (move_->needs_copy()) {
      move_.reset();
      copy_ = std::make_unique<TreeCopy>(fs_, SourcePath(next_), Destination(), slice_);
      copy_->SetReplacementsAside();
      tree_ = &copy_->report();
      phase_ = Phase::Copy;
      return true;
    }
    if (move_->renamed().size() == 1 && move_->renamed()[0].from == SourcePath(next_)) {
      // The whole tree went in one rename: it counts what the walk finds in
      // it, so that is waited for.
      Totals t;
      walk_->WaitForEntry(next_, t);
    }
    phase_ = Phase::Clear;
    step_ = 0;
    return true;
  }
  // Clear: the source folders the renames emptied, deepest first. One that
  // will not go stays, empty; everything it held has arrived.
  const auto& emptied = move_->emptied();
  if (step_ < emptied.size()) {
    const std::string& dir = emptied[step_++];
    if (FsError e = fs_.RemoveDir(dir); e != FsError::None) {
      notices_.push_back(Quoted(dir) + "は空のまま残りました\r" + fs::FsErrorText(e));
      step_ = emptied.size();
    }
    return true;
  }
  Moved();
  return next_ < results_.size() && !cancel_asked_;
}

bool MoveJob::StepCopyRoad() {
  switch (phase_) {
    case Phase::Copy: {
      bool more = copy_->Step();
      const TreeReport& r = copy_->report();
      if (r.missing > 0) {
        copy_->Cancel();
        Count(r);
        NoteSpecials(r);
        PutBack(FirstError(r));
        return true;
      }
      if (more) return true;
      Count(r);
      tree_ = nullptr;
      phase_ = Phase::Sync;
      return true;
    }
    case Phase::Sync:
      // The copies are on the disk before any source goes.
      if (FsError e = fs_.Sync(dest_dir_); e != FsError::None) {
        PutBack(e);
        return true;
      }
      if (cancel_asked_) {
        PutBack(FsError::None);
        return true;
      }
      phase_ = Phase::Place;
      step_ = 0;
      swapped_.assign(copy_->staged().size(), false);
      return true;
    case Phase::Place: {
      // Each replacing copy takes the place of the file it replaces in one
      // swap; the replaced file waits under the temporary name until the
      // sources are gone.
      const auto& staged = copy_->staged();
      if (step_ < staged.size()) {
        const auto& s = staged[step_];
        FsError e = fs_.Exchange(s.tmp, s.to);
        if (e == FsError::PathFileAccess) {
          e = fs_.Replace(s.tmp, s.to);  // no swap here: replaced outright
        } else if (e == FsError::None) {
          swapped_[step_] = true;
        }
        if (e != FsError::None) {
          PutBack(e);
          return true;
        }
        ++step_;
        return true;
      }
      phase_ = Phase::Delete;
      step_ = 0;
      return true;
    }
    case Phase::Delete: {
      const auto& arrived = copy_->arrived();
      if (step_ < arrived.size()) {
        const auto& a = arrived[step_];
        FsError e = a.is_dir() ? fs_.RemoveDir(a.path) : fs_.DeleteFile(a.path);
        if (e != FsError::None) {
          PutBack(e);
          return true;
        }
        ++step_;
        return true;
      }
      phase_ = Phase::Drop;
      step_ = 0;
      return true;
    }
    case Phase::Drop: {
      const auto& staged = copy_->staged();
      while (step_ < staged.size() && !swapped_[step_]) ++step_;
      if (step_ < staged.size()) {
        const std::string& tmp = staged[step_++].tmp;
        if (FsError e = fs_.DeleteFile(tmp); e != FsError::None)
          notices_.push_back(Quoted(tmp) + "（置き換えた前のファイル）を削除できませんでした\r" +
                             fs::FsErrorText(e));
        return true;
      }
      Moved();
      return next_ < results_.size() && !cancel_asked_;
    }
    default: return false;
  }
}

void MoveJob::Cancel() {
  if (cancelled_ || stopped_ || phase_ == Phase::Undo || next_ >= results_.size()) return;
  cancelled_ = true;
  cancel_asked_ = true;
  switch (phase_) {
    case Phase::Start:
      results_[next_].outcome = EntryOutcome::Cancelled;
      return;
    case Phase::Rename:
      move_->Cancel();
      PutBack(FsError::None);
      return;
    case Phase::Copy:
      copy_->Cancel();
      Count(copy_->report());
      PutBack(FsError::None);
      return;
    default:
      // Past the copy (syncing, swapping, deleting the sources) the entry
      // is finished first; the move stops after it.
      return;
  }
}

std::string MoveJob::EndText() const {
  size_t put_back = 0;
  for (const auto& r : results_) put_back += r.outcome == EntryOutcome::PutBack;
  if (notices_.empty() && put_back == 0 && !cancelled_) return {};
  std::string text = cancelled_ ? "中止しました。" : "";
  text += std::to_string(moved_) + " 件を移動しました。";
  if (put_back) text += std::to_string(put_back) + " 件を元の場所に戻しました。";
  for (const auto& r : results_) {
    if (r.outcome != EntryOutcome::PutBack) continue;
    text += "\n" + Quoted(EntryName(r.entry)) +
            (r.error == FsError::None ? "は中止したので元の場所に戻しました"
                                      : "は移動できなかったので元の場所に戻しました\r" +
                                            std::string(fs::FsErrorText(r.error)));
  }
  for (const auto& n : notices_) text += "\n" + n;
  size_t untouched = 0;
  for (size_t i = next_; i < results_.size(); ++i)
    untouched += results_[i].outcome == EntryOutcome::Pending || results_[i].outcome == EntryOutcome::Cancelled;
  if (untouched) text += "\n残りの " + std::to_string(untouched) + " 件には手を付けていません。";
  return text;
}

}  // namespace vu::fileops
