// Copy, move and delete of the file manager's snapshot, each a job that a
// window steps from a timer: one step of one tree walk per Step(), counts
// for the progress window, Cancel() between steps, and an outcome per entry.
//
// A move never deletes what did not arrive. On one file system it renames;
// across file systems (another st_dev, or a rename refused with EXDEV) it
// copies the whole entry, syncs the destination's file system once, and
// only then deletes the source entries that were copied. An entry whose
// move fails, or is stopped by 中止, is put back as it was (MoveUndo) and
// stops the move there; `resume_at()` tells where a second start goes on.
//
// Every job carries a TotalsWalker that counts what lies ahead for the
// progress window, on a thread of its own from the job's start to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileops/fs_port.h"
#include "fileops/move_undo.h"
#include "fileops/progress_meter.h"
#include "fileops/totals_walk.h"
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
  PutBack,    // a move that failed part-way and took back what it had done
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
  // One step of the job; false once the job has ended (its totals walk
  // ends with it).
  bool Step();
  // Stops after the current step; a file copied in part is removed.
  virtual void Cancel() = 0;

  std::uint64_t files_done() const { return files_done_ + (tree_ ? tree_->files : 0); }
  std::uint64_t bytes_done() const { return bytes_done_ + (tree_ ? tree_->bytes : 0); }
  std::uint64_t folders_done() const { return folders_done_ + (tree_ ? tree_->folders : 0); }
  std::string current() const { return tree_ ? tree_->current : std::string(); }
  bool cancelled() const { return cancelled_; }
  const std::vector<EntryResult>& results() const { return results_; }
  // Texts of the failures the user is told of, in order.
  const std::vector<std::string>& notices() const { return notices_; }
  // The box the job ends with; empty when there is nothing to tell.
  virtual std::string EndText() const;
  // What the job is doing besides its action, for the progress window
  // ("元に戻しています"); empty most of the time.
  virtual std::string Doing() const { return {}; }
  // The counts and totals for the progress window.
  ProgressFigures figures() const;
  const TotalsWalker& walk() const { return *walk_; }

 protected:
  Job(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries);
  Job(Job&&) = default;
  // One step of the job itself; false once it has ended.
  virtual bool Work() = 0;
  virtual bool by_entries() const { return false; }
  std::string SourcePath(size_t i) const;
  void Count(const TreeReport& r) {
    files_done_ += r.files;
    bytes_done_ += r.bytes;
    folders_done_ += r.folders;
  }
  // A notice for each pipe, device or socket a copy left out, named from the
  // listed directory down ("docs/pipe").
  void NoteSpecials(const TreeReport& r);

  FsPort& fs_;
  std::string source_dir_;
  std::vector<EntryResult> results_;
  std::vector<std::string> notices_;
  std::uint64_t files_done_ = 0, bytes_done_ = 0, folders_done_ = 0;
  const TreeReport* tree_ = nullptr;  // the walk under way
  bool cancelled_ = false;
  // Held apart, so that a job can be moved while its walker's thread keeps
  // the walker where it is.
  std::unique_ptr<TotalsWalker> walk_;
};

class CopyJob : public Job {
 public:
  CopyJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries,
          std::string dest_dir, std::uint64_t slice_bytes = kSliceBytes);
  void Cancel() override;
  std::string EndText() const override;

 private:
  bool Work() override;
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
  void Cancel() override;
  std::string EndText() const override;
  std::string Doing() const override;
  // The first entry not moved yet (entries.size() when all moved): where a
  // second start after a stop or 中止 goes on.
  size_t resume_at() const { return next_; }
  bool stopped() const { return stopped_; }
  // Taking back a failed entry is under way.
  bool putting_back() const { return undo_ != nullptr; }

 private:
  // The copy road: Copy, Sync, Place (staged replacements swapped in),
  // Delete (the sources), Drop (the replaced files); the rename road:
  // Rename, Clear (the emptied source folders).
  enum class Phase { Start, Rename, Clear, Copy, Sync, Place, Delete, Drop, Undo };
  bool Work() override;
  bool StepCopyRoad();
  bool StepRenameRoad();
  // The entry is refused or left before anything changed.
  void Stop(EntryOutcome outcome, fs::FsError e);
  // The entry failed (or was stopped) part-way: take back what it did.
  void PutBack(fs::FsError e);
  void EndPutBack();
  void Moved();
  std::string Destination() const;
  std::string dest_dir_;
  std::uint64_t slice_;
  size_t next_ = 0;
  Phase phase_ = Phase::Start;
  bool stopped_ = false;
  bool cancel_asked_ = false;
  size_t moved_ = 0;
  std::unique_ptr<TreeMove> move_;
  std::unique_ptr<TreeCopy> copy_;
  size_t step_ = 0;         // within Rename (0 before its first), Clear, Place, Delete, Drop
  std::vector<bool> swapped_;  // per staged copy: swapped in place (else replaced outright)
  std::unique_ptr<MoveUndo> undo_;
  fs::FsError undo_cause_ = fs::FsError::None;
};

class DeleteJob : public Job {
 public:
  DeleteJob(FsPort& fs, std::string source_dir, const std::vector<std::string>& entries);
  void Cancel() override;
  std::string EndText() const override;

 private:
  bool Work() override;
  bool by_entries() const override { return true; }
  size_t next_ = 0;
  std::unique_ptr<TreeDelete> delete_;
};

// The one box a copy or move ends with: the first notice, plus
// "（ほか N 件）" when there are more; empty when there is nothing to tell.
std::string NoticeText(const std::vector<std::string>& notices);

}  // namespace vu::fileops
