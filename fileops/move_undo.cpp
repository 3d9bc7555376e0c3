/*
 * Queues the actions that take back a move, then runs one per Step() in the order they were added.
 * A failed action does not stop the rest: it is recorded in left_, and its path and the folders
 * above it go into keep_. The removals consult keep_, so they must be queued after the actions
 * whose failure should hold them back.
 */
#include "fileops/move_undo.h"

#include "platform/fs/path.h"

namespace vu::fileops {

using fs::FsError;
using fs::NodeKind;

void MoveUndo::RestoreSource(const TreeCopy::Arrived& d) {
  Kind k = d.kind == NodeKind::Directory ? Kind::RestoreFolder
           : d.kind == NodeKind::Link   ? Kind::RestoreLink
                                        : Kind::RestoreFile;
  actions_.push_back({k, d.to, d.path});
}

// Queued after the sources are restored, because putting entries into a folder changes its
// modification time again.
void MoveUndo::FinishRestoredFolder(const TreeCopy::Arrived& d) {
  actions_.push_back({Kind::FinishFolder, d.to, d.path});
}

void MoveUndo::SwapBack(const std::string& tmp, const std::string& to) {
  actions_.push_back({Kind::SwapBack, tmp, to});
}

void MoveUndo::Remove(const std::string& path, bool is_dir) {
  actions_.push_back({is_dir ? Kind::RemoveFolder : Kind::Remove, path, {}});
}

void MoveUndo::RenameBack(const std::string& now, const std::string& back) {
  actions_.push_back({Kind::RenameBack, now, back});
}

bool MoveUndo::Step() {
  if (next_ >= actions_.size()) return false;
  Run(actions_[next_++]);
  return next_ < actions_.size();
}

void MoveUndo::Keep(const std::string& path) {
  // A path already in the set ends the climb, since its parents were added along with it. The test
  // against the parent ends it at the root, where ParentPath gives the same path back.
  for (std::string p = path; !p.empty() && keep_.insert(p).second;) {
    std::string parent = ParentPath(p);
    if (parent == p) break;
    p = parent;
  }
}

void MoveUndo::Failed(const std::string& path, FsError e) {
  left_.push_back({path, e});
  Keep(path);
}

// Copies the whole file within one undo step, asking for up to 1 << 30 bytes a round until done is
// set.
FsError MoveUndo::CopyBack(const std::string& from, const std::string& to) {
  std::unique_ptr<fs::FileCopy> copy;
  fs::CopyRefusal why = fs::CopyRefusal::None;
  if (FsError e = fs_.OpenCopy(from, to, /*overwrite=*/false, /*name_free=*/false, {}, copy, why); e != FsError::None) return e;
  for (bool done = false; !done;)
    if (FsError e = fs_.CopyStep(*copy, std::uint64_t{1} << 30, done); e != FsError::None) return e;
  return fs_.FinishCopy(*copy);
}

void MoveUndo::Run(const Action& a) {
  FsError e = FsError::None;
  switch (a.kind) {
    case Kind::RestoreFile: e = CopyBack(a.path, a.back); break;
    case Kind::RestoreLink: e = fs_.CopyLink(a.path, a.back); break;
    case Kind::RestoreFolder: e = fs_.MakeDir(a.back, nullptr); break;
    case Kind::FinishFolder:
      // The folder is back with its contents either way; at worst its mode
      // and time are not.
      (void)fs_.FinishDir(a.path, a.back, {});
      return;
    case Kind::SwapBack:
      e = fs_.Exchange(a.path, a.back);
      if (e == FsError::None) {
        // The temporary name now holds this move's copy.
        if (FsError r = fs_.DeleteFile(a.path); r != FsError::None) Failed(a.path, r);
        return;
      }
      // Both names are kept, so that no later removal takes a folder above either of them.
      Keep(a.back);
      return Failed(a.path, e);  // the replaced file lies under this name
    case Kind::Remove:
    case Kind::RemoveFolder:
      // Skipping a kept path is not a failure, so it adds no second entry to left_.
      if (keep_.count(a.path)) return;
      e = a.kind == Kind::Remove ? fs_.DeleteFile(a.path) : fs_.RemoveDir(a.path);
      if (e != FsError::None) Failed(a.path, e);
      return;
    case Kind::RenameBack: {
      bool cross = false;
      e = fs_.Rename(a.path, a.back, cross);
      if (e != FsError::None) Failed(a.path, e);
      return;
    }
  }
  // A source that could not come back: its copy is the one left.
  if (e != FsError::None) Failed(a.path, e);
}

}  // namespace vu::fileops
