#include "fileops/jobs.h"

#include "filelist/listing.h"
#include "platform/fs/path.h"

namespace vu::fileops {

using fs::FsError;

namespace {

std::string Quoted(const std::string& name) { return "「" + name + "」"; }

fs::FsError FirstError(const TreeReport& r) {
  return r.failures.empty() ? FsError::PathFileAccess : r.failures.front().error;
}

}  // namespace

std::string NoticeText(const std::vector<std::string>& notices) {
  if (notices.empty()) return {};
  std::string text = notices.front();
  if (notices.size() > 1) text += "（ほか " + std::to_string(notices.size() - 1) + " 件）";
  return text;
}

Job::Job(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries)
    : fs_(fs), source_dir_(std::move(source_dir)) {
  for (const auto& e : entries) results_.push_back({e});
}

std::string Job::SourcePath(size_t i) const {
  return JoinPath(source_dir_, EntryName(results_[i].entry));
}

void Job::NoteSpecials(const TreeReport& r) {
  const std::string prefix = WithSeparator(source_dir_);
  for (const auto& s : r.specials)
    notices_.push_back(Quoted(s.substr(s.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0)) +
                       "は特殊なファイルなのでコピーしませんでした");
}

// ---- CopyJob

CopyJob::CopyJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
                 std::string dest_dir, std::uint64_t slice_bytes)
    : Job(fs, std::move(source_dir), entries), dest_dir_(std::move(dest_dir)), slice_(slice_bytes) {}

bool CopyJob::Step() {
  if (cancelled_) return false;
  if (!copy_) {
    if (next_ >= results_.size()) return false;
    std::string name = EntryName(results_[next_].entry);
    std::string from = SourcePath(next_);
    if (IsIntoItself(fs_, from, dest_dir_)) {
      results_[next_++].outcome = EntryOutcome::Refused;
      notices_.push_back(Quoted(name) + "はそれ自身の中へコピーできません");
      return next_ < results_.size();
    }
    copy_ = std::make_unique<TreeCopy>(fs_, from, JoinPath(dest_dir_, name), slice_);
    tree_ = &copy_->report();
  }
  if (copy_->Step()) return true;
  EndEntry();
  return next_ < results_.size();
}

void CopyJob::EndEntry() {
  const TreeReport& r = copy_->report();
  EntryResult& res = results_[next_++];
  Count(r);
  res.outcome = r.cancelled ? EntryOutcome::Cancelled
                : r.whole() ? EntryOutcome::Done
                            : EntryOutcome::Partial;
  if (!r.failures.empty()) res.error = r.failures.front().error;
  NoteSpecials(r);
  // "すべては" only for a folder, of which some entries did arrive.
  if (!r.failures.empty())
    notices_.push_back(Quoted(EntryName(res.entry)) +
                       (IsDirEntry(res.entry) ? "をすべてはコピーできませんでした\r" : "をコピーできませんでした\r") +
                       fs::FsErrorText(res.error));
  tree_ = nullptr;
  copy_.reset();
}

void CopyJob::Cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  if (copy_) {
    copy_->Cancel();
    EndEntry();
  }
}

// ---- MoveJob

MoveJob::MoveJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
                 std::string dest_dir, std::uint64_t slice_bytes)
    : Job(fs, std::move(source_dir), entries), dest_dir_(std::move(dest_dir)), slice_(slice_bytes) {}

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

void MoveJob::Moved() {
  results_[next_++].outcome = EntryOutcome::Done;
  phase_ = Phase::Start;
  tree_ = nullptr;
  move_.reset();
  copy_.reset();
}

bool MoveJob::Step() {
  if (cancelled_ || stopped_ || next_ >= results_.size()) return false;
  // The entry's paths, made only where a walk starts, not on every step.
  auto destination = [&] { return JoinPath(dest_dir_, EntryName(results_[next_].entry)); };
  switch (phase_) {
    case Phase::Start: {
      const std::string from = SourcePath(next_), to = destination();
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
      if (fs_.Stat(source_dir_, here) == FsError::None && here.device == dest.device && here.inode == dest.inode) {
        Stop(EntryOutcome::Refused, FsError::FileExists);
        return false;
      }
      if (src.device == dest.device) {
        move_ = std::make_unique<TreeMove>(fs_, from, to);
        tree_ = &move_->report();
        phase_ = Phase::Rename;
      } else {
        copy_ = std::make_unique<TreeCopy>(fs_, from, to, slice_);
        tree_ = &copy_->report();
        phase_ = Phase::Copy;
      }
      return true;
    }
    case Phase::Rename: {
      if (move_->Step()) return true;
      if (move_->needs_copy()) {
        move_.reset();
        copy_ = std::make_unique<TreeCopy>(fs_, SourcePath(next_), destination(), slice_);
        tree_ = &copy_->report();
        phase_ = Phase::Copy;
        return true;
      }
      const TreeReport& r = move_->report();
      Count(r);
      if (!r.whole()) {
        Stop(EntryOutcome::Left, FirstError(r));
        return false;
      }
      Moved();
      return next_ < results_.size();
    }
    case Phase::Copy: {
      if (copy_->Step()) return true;
      const TreeReport& r = copy_->report();
      Count(r);
      if (!r.whole()) {
        NoteSpecials(r);
        Stop(EntryOutcome::Left, FirstError(r));
        return false;
      }
      tree_ = nullptr;
      phase_ = Phase::Sync;
      return true;
    }
    case Phase::Sync: {
      // The copies are on the disk before any source goes.
      if (FsError e = fs_.Sync(dest_dir_); e != FsError::None) {
        Stop(EntryOutcome::Left, e);
        return false;
      }
      phase_ = Phase::Delete;
      delete_next_ = 0;
      return true;
    }
    case Phase::Delete: {
      const auto& arrived = copy_->arrived();
      if (delete_next_ >= arrived.size()) {
        Moved();
        return next_ < results_.size();
      }
      const auto& a = arrived[delete_next_++];
      FsError e = a.is_dir ? fs_.RemoveDir(a.path) : fs_.DeleteFile(a.path);
      if (e != FsError::None) {
        Stop(EntryOutcome::Left, e);
        return false;
      }
      return true;
    }
  }
  return false;
}

void MoveJob::Cancel() {
  if (cancelled_ || stopped_ || next_ >= results_.size()) return;
  cancelled_ = true;
  if (move_) {
    move_->Cancel();
    Count(move_->report());
  } else if (copy_ && phase_ == Phase::Copy) {
    copy_->Cancel();
    Count(copy_->report());
  }
  results_[next_].outcome = EntryOutcome::Cancelled;
  tree_ = nullptr;
}

// ---- DeleteJob

DeleteJob::DeleteJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries)
    : Job(fs, std::move(source_dir), entries) {}

bool DeleteJob::Step() {
  if (cancelled_) return false;
  if (!delete_) {
    if (next_ >= results_.size()) return false;
    delete_ = std::make_unique<TreeDelete>(fs_, SourcePath(next_));
    tree_ = &delete_->report();
  }
  if (delete_->Step()) return true;
  const TreeReport& r = delete_->report();
  Count(r);
  EntryResult& res = results_[next_++];
  res.outcome = r.whole() ? EntryOutcome::Done : EntryOutcome::Partial;
  if (!r.failures.empty()) res.error = r.failures.front().error;
  tree_ = nullptr;
  delete_.reset();
  return next_ < results_.size();
}

void DeleteJob::Cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  if (delete_) {
    delete_->Cancel();
    Count(delete_->report());
    results_[next_].outcome = EntryOutcome::Cancelled;
    tree_ = nullptr;
  }
}

}  // namespace vu::fileops
