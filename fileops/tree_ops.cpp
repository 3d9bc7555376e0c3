/*
 * Copies, moves and deletes trees in small steps, each walk keeping its pending work on a stack
 * instead of recursing. A folder pushes a closing task and then its children in reverse, so the
 * children come off in order and the close comes last. The close compares the count of missing
 * entries with the one noted at opening, which tells whether everything below succeeded. The
 * caller repeats Step() until it returns false, then reads the report and the lists of what was
 * done. IsIntoItself() is a separate check that climbs from the destination towards the root.
 */
#include "fileops/tree_ops.h"

#include <algorithm>

#include "platform/fs/path.h"

namespace vu::fileops {

using fs::FsError;
using fs::NodeKind;

// ---- TreeCopy


TreeCopy::TreeCopy(FsPort& fs, std::string from, std::string to, std::uint64_t slice_bytes)
    : fs_(fs), slice_(slice_bytes) {
  stack_.push_back(Task{false, std::move(from), std::move(to)});
}

TreeCopy::~TreeCopy() = default;

void TreeCopy::Cancel() {
  // Cancelling a walk that has already ended must not mark its report as cancelled.
  if (stack_.empty() && !file_) return;
  file_.reset();  // removes the temporary file
  stack_.clear();
  report_.cancelled = true;
}

bool TreeCopy::Step() {
  if (file_) {
    std::uint64_t before = file_->copied();
    bool done = false;
    FsError e = fs_.CopyStep(*file_, slice_, done);
    report_.bytes += file_->copied() - before;
    // Asked while file_ still exists; the answer is needed after the reset to choose between
    // staged_ and made_.
    const bool aside = aside_ && file_->replaces();
    std::string tmp;
    if (e == FsError::None && done) e = aside ? fs_.FinishCopyAside(*file_, tmp) : fs_.FinishCopy(*file_);
    if (e != FsError::None) {
      file_.reset();
      report_.Fail(file_from_, e);
    } else if (done) {
      file_.reset();
      ++report_.files;
      arrived_.push_back({file_from_, file_to_, NodeKind::File});
      if (aside)
        staged_.push_back({std::move(tmp), file_to_});
      else
        made_.push_back({file_to_, false});
    }
    return file_ || !stack_.empty();
  }
  if (stack_.empty()) return false;
  Task t = std::move(stack_.back());
  stack_.pop_back();
  if (t.close)
    CloseFolder(t);
  else
    Visit(t);
  return file_ || !stack_.empty();
}

void TreeCopy::Visit(const Task& t) {
  report_.current = t.from;
  fs::Node src;
  src.kind = t.kind;
  // A folder is looked at even when listed, since its device and inode are compared below; for
  // other listed entries the kind is enough.
  if (!t.listed || t.kind == NodeKind::Directory) {
    if (FsError e = fs_.Lstat(t.from, src); e != FsError::None) return report_.Fail(t.from, e);
  }
  switch (src.kind) {
    case NodeKind::Special:
      // Raising missing without Fail() keeps this out of the failures, yet the folders above it no
      // longer count as arrived.
      ++report_.missing;
      report_.specials.push_back(t.from);
      return;
    case NodeKind::Link:
      if (FsError e = fs_.CopyLink(t.from, t.to); e != FsError::None) {
        // A move that runs again finds the links it copied the first time.
        if (!(aside_ && e == FsError::FileExists && fs::SameLinks(t.from, t.to))) return report_.Fail(t.from, e);
      } else {
        // A link that was there already stays out of made_, for this walk did not make it.
        made_.push_back({t.to, false});
      }
      ++report_.files;
      arrived_.push_back({t.from, t.to, NodeKind::Link});
      return;
    case NodeKind::File: {
      fs::CopyRefusal why = fs::CopyRefusal::None;
      FsError e =
          fs_.OpenCopy(t.from, t.to, /*overwrite=*/true, t.in_new_folder, t.folders, file_, why);
      if (e != FsError::None) {
        // A copy onto itself, a read-only or a folder target is skipped
        // without a word, as it always was.
        bool silent = why == fs::CopyRefusal::OntoItself || why == fs::CopyRefusal::ReadOnlyTarget ||
                      why == fs::CopyRefusal::FolderTarget;
        file_.reset();
        return report_.Fail(t.from, e, !silent);
      }
      // The task is gone by the time the file is finished, so its paths are kept here.
      file_from_ = t.from;
      file_to_ = t.to;
      return;
    }
    case NodeKind::Directory: break;
  }
  // The count is noted before any child runs: 2 now and 3 at the close means something below did
  // not arrive.
  Task close{true, t.from, t.to, false, report_.missing};
  fs::Node dst;
  // In a folder this walk made, nothing can be in the way yet.
  if (!t.in_new_folder && fs_.Lstat(t.to, dst) == FsError::None) {
    if (dst.kind != NodeKind::Directory) return report_.Fail(t.to, FsError::PathFileAccess);
    if (dst.device == src.device && dst.inode == src.inode) {
      report_.Fail(t.from, FsError::PathFileAccess, /*told=*/false);  // the folder itself
      return;
    }
  } else if (FsError e = fs_.MakeDir(t.to, t.folders.to); e != FsError::None) {
    return report_.Fail(t.to, e);
  } else {
    close.made = true;
    made_.push_back({t.to, true});
  }
  std::vector<fs::Node> children;
  fs::CopyFolders held;
  FsError listed = fs_.ListKinds(t.from, t.folders.from, children, held.from);
  // Each level holds two folders; a deeper tree goes on by paths rather
  // than run out of descriptors.
  if (listed == FsError::None && 2 * (t.depth + 1) <= hold_)
    held.to = fs::OpenFolderAt(t.folders.to, t.to);
  // With hold_ at 8, depths 0 to 3 can keep their folders open; depth 4 would need 10 and goes by
  // path.
  if (!held.to) held.from.reset();  // both by descriptor, or both by path
  close.folders = held;
  // Pushed even when the listing failed, so that a folder made here still gets its finish. The
  // failure counts as missing after the count was noted, which keeps the folder out of arrived_.
  stack_.push_back(close);
  if (listed != FsError::None) return report_.Fail(t.from, listed);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    stack_.push_back(Task{false, JoinPath(t.from, it->name), JoinPath(t.to, it->name), false, 0,
                          /*listed=*/true, it->kind, /*in_new_folder=*/close.made, held,
                          t.depth + 1});
}

void TreeCopy::CloseFolder(const Task& t) {
  // A folder merged into is not given the source's attributes. For a new one they wait until now,
  // as adding entries would change its time again.
  if (t.made) {
    if (FsError e = fs_.FinishDir(t.from, t.to, t.folders); e != FsError::None)
      return report_.Fail(t.to, e);
  }
  if (report_.missing == t.missing_at_open) arrived_.push_back({t.from, t.to, NodeKind::Directory});
}

// ---- TreeMove

TreeMove::TreeMove(FsPort& fs, std::string from, std::string to) : fs_(fs) {
  stack_.push_back(Task{false, std::move(from), std::move(to)});
}

void TreeMove::Cancel() {
  if (stack_.empty()) return;
  stack_.clear();
  report_.cancelled = true;
}

bool TreeMove::Step() {
  if (stack_.empty()) return false;
  Task t = std::move(stack_.back());
  stack_.pop_back();
  // Only the walk's first task may call for a copy instead. Later on, a refusal across mounts is
  // an ordinary failure, since other entries may have been renamed already.
  bool first = first_;
  first_ = false;
  if (t.close) {
    // Only a folder whose every entry left is to be removed.
    if (report_.missing == t.missing_at_open) emptied_.push_back(t.from);
    return !stack_.empty();
  }
  report_.current = t.from;
  fs::Node src, dst;
  if (FsError e = fs_.Lstat(t.from, src); e != FsError::None) {
    report_.Fail(t.from, e);
    return !stack_.empty();
  }
  if (fs_.Lstat(t.to, dst) != FsError::None) {
    bool cross = false;
    FsError e = fs_.Rename(t.from, t.to, cross);
    if (cross && first) {
      needs_copy_ = true;
      stack_.clear();
      return false;
    }
    if (e != FsError::None) {
      report_.Fail(t.from, e);
    } else {
      ++report_.files;
      renamed_.push_back({t.from, t.to});
    }
    return !stack_.empty();
  }
  // Two paths to one and the same folder are no merge: its children would be in their own way.
  bool merge = src.kind == NodeKind::Directory && dst.kind == NodeKind::Directory &&
               !(src.device == dst.device && src.inode == dst.inode);
  if (!merge) {
    report_.Fail(t.from, FsError::FileExists);  // a move never replaces
    return !stack_.empty();
  }
  std::vector<fs::Node> children;
  // Listed before the close is pushed, so a folder that cannot be read never reaches emptied_.
  if (FsError e = fs_.List(t.from, children); e != FsError::None) {
    report_.Fail(t.from, e);
    return !stack_.empty();
  }
  stack_.push_back(Task{true, t.from, t.to, report_.missing});
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    stack_.push_back(Task{false, JoinPath(t.from, it->name), JoinPath(t.to, it->name)});
  return true;
}

// ---- TreeDelete

TreeDelete::TreeDelete(FsPort& fs, std::string path) : fs_(fs) {
  stack_.push_back(Task{false, std::move(path)});
}

void TreeDelete::Cancel() {
  if (stack_.empty()) return;
  stack_.clear();
  report_.cancelled = true;
}

bool TreeDelete::Step() {
  if (stack_.empty()) return false;
  Task t = std::move(stack_.back());
  stack_.pop_back();
  // A folder that stays ends the walk; a file that stays does not.
  auto folder_stays = [&](FsError e) {
    report_.Fail(t.path, e);
    // This drops the closes of the folders above as well, so those are left in place.
    stack_.clear();
  };
  if (t.close) {
    // Something below stayed, so the removal is not even tried.
    if (report_.missing != t.missing_at_open) {
      folder_stays(FsError::PathFileAccess);  // not empty
    } else if (FsError e = fs_.RemoveDir(t.path); e != FsError::None) {
      folder_stays(e);
    } else {
      ++report_.folders;
    }
    return !stack_.empty();
  }
  report_.current = t.path;
  fs::Node n;
  if (FsError e = fs_.Lstat(t.path, n); e != FsError::None) {
    report_.Fail(t.path, e);
    return !stack_.empty();
  }
  // The entry itself sets the device that every folder below must share.
  if (!have_device_) {
    have_device_ = true;
    device_ = n.device;
  }
  if (n.kind != NodeKind::Directory) {
    if (FsError e = fs_.DeleteFile(t.path); e != FsError::None) {
      report_.Fail(t.path, e);
    } else {
      ++report_.files;
      report_.bytes += n.size;
    }
    return !stack_.empty();
  }
  if (n.device != device_) {
    folder_stays(FsError::PathFileAccess);  // another file system is mounted here
    return false;
  }
  std::vector<fs::Node> children;
  if (FsError e = fs_.List(t.path, children); e != FsError::None) {
    folder_stays(e);
    return false;
  }
  // Files first, then the folders, each in listing order; the stack takes
  // them in reverse.
  std::stable_partition(children.begin(), children.end(),
                        [](const fs::Node& c) { return c.kind != NodeKind::Directory; });
  // A listing of d1, a, d2, b, where d1 and d2 are folders, is worked off as a, b, d1, d2, and
  // then this close removes the folder.
  stack_.push_back(Task{true, t.path, report_.missing});
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    stack_.push_back(Task{false, JoinPath(t.path, it->name)});
  return true;
}

bool IsIntoItself(FsPort& fs, const std::string& from, const std::string& dest_dir) {
  fs::Node src;
  if (fs.Lstat(from, src) != FsError::None || src.kind != NodeKind::Directory) return false;
  std::string p = dest_dir;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  fs::Node below;
  bool have_below = false;
  for (;;) {
    fs::Node n;
    // Stat follows links, so a destination reached through a link is compared as the real folder.
    // A named folder that cannot be read is passed over and its parents are tried.
    const bool seen = fs.Stat(p, n) == FsError::None;
    if (seen && n.device == src.device && n.inode == src.inode) return true;
    if (p == "/" || p.empty()) return false;
    const bool dots = p == "." || p == ".." || p.ends_with("/..");
    // A relative path goes on above the working folder by "..", up to the
    // root, whose ".." is itself.
    if (dots && (!seen || (have_below && n.device == below.device && n.inode == below.inode)))
      return false;
    below = n;
    have_below = seen;
    // From "." the climb goes to "..", then "../..", and so on, since cutting the last part off
    // such a path would not lead upwards.
    p = p == "." ? ".." : dots ? p + "/.." : ParentPath(p);
  }
}

}  // namespace vu::fileops
