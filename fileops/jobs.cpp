/*
 * Runs copies and deletes one entry at a time, in small steps taken by the caller, on a base the
 * move shares. Step() calls the derived Work(), which opens a tree walk for the entry at next_ if
 * none is open, steps it, and at its end adds the report to the job's totals and moves on. tree_
 * points at the open walk's report, so counts read between steps include the entry under way.
 * Cancel() records the outcome at once; the next Step() then returns false and stops the totals
 * walker.
 */
#include "fileops/jobs.h"

#include "filelist/listing.h"
#include "platform/fs/path.h"

namespace vu::fileops {

using fs::FsError;

namespace {

std::string Quoted(const std::string& name) { return "「" + name + "」"; }

// Keeps the order of the entries, so that a position in this list is also a position in results_.
std::vector<std::string> EntryPaths(const std::string& dir, const std::vector<std::string>& entries) {
  std::vector<std::string> paths;
  for (const auto& e : entries) paths.push_back(JoinPath(dir, EntryName(e)));
  return paths;
}

// "中止しました。12 ファイルをコピーしました。残りには手を付けていません。"
std::string CancelText(const Job& job, const char* done_what) {
  return "中止しました。" + GroupDigits(job.files_done()) + " ファイルを" + done_what +
         "しました。残りには手を付けていません。";
}

}  // namespace

// Only the first notice is given in full: three notices yield the first one followed by "（ほか 2
// 件）".
std::string NoticeText(const std::vector<std::string>& notices) {
  if (notices.empty()) return {};
  std::string text = notices.front();
  if (notices.size() > 1) text += "（ほか " + std::to_string(notices.size() - 1) + " 件）";
  return text;
}

// The walker's paths come from the member source_dir_, since the parameter has been moved from by
// then. This relies on source_dir_ being declared before walk_.
Job::Job(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries)
    : fs_(fs),
      source_dir_(std::move(source_dir)),
      walk_(std::make_unique<TotalsWalker>(EntryPaths(source_dir_, entries))) {
  for (const auto& e : entries) results_.push_back({e});
}

bool Job::Step() {
  if (Work()) return true;
  walk_->Stop();
  return false;
}

ProgressFigures Job::figures() const {
  ProgressFigures f;
  f.by_entries = by_entries();
  f.files_done = files_done();
  f.folders_done = folders_done();
  f.bytes_done = bytes_done();
  walk_->Read(f.totals_state, f.totals);
  return f;
}

std::string Job::EndText() const { return NoticeText(notices_); }

std::string Job::SourcePath(size_t i) const {
  return JoinPath(source_dir_, EntryName(results_[i].entry));
}

void Job::NoteSpecials(const TreeReport& r) {
  const std::string prefix = WithSeparator(source_dir_);
  // With source_dir_ "/home/u" the prefix is "/home/u/", 8 characters, so "/home/u/docs/pipe" is
  // named "docs/pipe". A path that does not start with the prefix is named in full.
  for (const auto& s : r.specials)
    notices_.push_back(Quoted(s.substr(s.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0)) +
                       "は特殊なファイルなのでコピーしませんでした");
}

// ---- CopyJob

CopyJob::CopyJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
                 std::string dest_dir, std::uint64_t slice_bytes)
    : Job(fs, std::move(source_dir), entries), dest_dir_(std::move(dest_dir)), slice_(slice_bytes) {}

bool CopyJob::Work() {
  if (cancelled_) return false;
  if (!copy_) {
    if (next_ >= results_.size()) return false;
    std::string name = EntryName(results_[next_].entry);
    std::string from = SourcePath(next_);
    // Asked before the walk is opened, so a refused entry changes nothing on disk. The refusal
    // uses up one step, and the job goes on with the next entry.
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
  // Cancellation is tested first, so a stopped entry is reported as Cancelled whatever else its
  // report holds.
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
  // The report is in the totals by now, so a tree_ left set would count it twice: 10 files before
  // and 3 here would read as 16, not 13. It also points into copy_, which goes next.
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

// ---- DeleteJob

DeleteJob::DeleteJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries)
    : Job(fs, std::move(source_dir), entries) {}

bool DeleteJob::Work() {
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
  // The error is kept in the entry's result only; a delete adds no notice for it.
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
    // next_ stays on this entry and delete_ stays set, but Work() tests cancelled_ first and never
    // steps it again. Later entries remain Pending.
    results_[next_].outcome = EntryOutcome::Cancelled;
    tree_ = nullptr;
  }
}

}  // namespace vu::fileops

namespace vu::fileops {

std::string CopyJob::EndText() const {
  std::string text = NoticeText(notices_);
  if (cancelled_) text += (text.empty() ? "" : "\n") + CancelText(*this, "コピー");
  return text;
}

std::string DeleteJob::EndText() const {
  std::string text = NoticeText(notices_);
  if (cancelled_) text += (text.empty() ? "" : "\n") + CancelText(*this, "削除");
  return text;
}

}  // namespace vu::fileops
