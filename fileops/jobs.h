// Copy, move and delete of the file manager's snapshot, each a job that a
// window steps from a timer: one step of one tree walk per Step(), counts
// for the progress window, Cancel() between steps, and an outcome per entry.
//
// A move never deletes what did not arrive. On one file system it renames;
// across file systems (another st_dev, or a rename refused with EXDEV) it
// copies the whole entry, syncs the destination's file system once, and
// only then deletes the source entries that were copied. Anything left
// stops the move at that entry; `resume_at()` tells where a second start
// goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileops/fs_port.h"
#include "fileops/tree_ops.h"

namespace vu::fileops {

// A big file goes this much per step.
inline constexpr std::uint64_t kSliceBytes = 4u << 20;

enum class EntryOutcome {
  Pending,    // not reached
  Done,       // arrived whole (or is gone, for a delete)
  Partial,    // some steps failed or were skipped
  Refused,    // a folder into or below itself
  Left,       // a move that left it in place
  Cancelled,
};

struct EntryResult {
  std::string entry;  // as listed
  EntryOutcome outcome = EntryOutcome::Pending;
  fs::FsError error = fs::FsError::None;  // the first failure, if any
};

class Job {
 public:
  virtual ~Job() = default;
  // One step; false once the job has ended.
  virtual bool Step() = 0;
  // Stops after the current step; a file copied in part is removed.
  virtual void Cancel() = 0;

  std::uint64_t files_done() const { return files_done_ + (tree_ ? tree_->files : 0); }
  std::uint64_t bytes_done() const { return bytes_done_ + (tree_ ? tree_->bytes : 0); }
  std::string current() const { return tree_ ? tree_->current : std::string(); }
  bool cancelled() const { return cancelled_; }
  const std::vector<EntryResult>& results() const { return results_; }
  // Texts of the failures the user is told of, in order.
  const std::vector<std::string>& notices() const { return notices_; }

 protected:
  Job(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries);
  std::string SourcePath(size_t i) const;
  void Count(const TreeReport& r) {
    files_done_ += r.files;
    bytes_done_ += r.bytes;
  }
  // A notice for each pipe, device or socket a copy left out, named from the
  // listed directory down ("docs/pipe").
  void NoteSpecials(const TreeReport& r);

  FsPort& fs_;
  std::string source_dir_;
  std::vector<EntryResult> results_;
  std::vector<std::string> notices_;
  std::uint64_t files_done_ = 0, bytes_done_ = 0;
  const TreeReport* tree_ = nullptr;  // the walk under way
  bool cancelled_ = false;
};

class CopyJob : public Job {
 public:
  CopyJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
          std::string dest_dir, std::uint64_t slice_bytes = kSliceBytes);
  bool Step() override;
  void Cancel() override;

 private:
  void EndEntry();
  std::string dest_dir_;
  std::uint64_t slice_;
  size_t next_ = 0;
  std::unique_ptr<TreeCopy> copy_;
};

class MoveJob : public Job {
 public:
  MoveJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
          std::string dest_dir, std::uint64_t slice_bytes = kSliceBytes);
  bool Step() override;
  void Cancel() override;
  // The first entry not moved yet (entries.size() when all moved): where a
  // second start after a stop or 中止 goes on.
  size_t resume_at() const { return next_; }
  bool stopped() const { return stopped_; }

 private:
  enum class Phase { Start, Rename, Copy, Sync, Delete };
  void Stop(EntryOutcome outcome, fs::FsError e);
  void Moved();
  std::string dest_dir_;
  std::uint64_t slice_;
  size_t next_ = 0;
  Phase phase_ = Phase::Start;
  bool stopped_ = false;
  std::unique_ptr<TreeMove> move_;
  std::unique_ptr<TreeCopy> copy_;
  size_t delete_next_ = 0;
};

class DeleteJob : public Job {
 public:
  DeleteJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries);
  bool Step() override;
  void Cancel() override;

 private:
  size_t next_ = 0;
  std::unique_ptr<TreeDelete> delete_;
};

// The one box a copy or move ends with: the first notice, plus
// "（ほか N 件）" when there are more; empty when there is nothing to tell.
std::string NoticeText(const std::vector<std::string>& notices);

}  // namespace vu::fileops
