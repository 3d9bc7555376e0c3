// The three tree walks of the file commands, each a state machine that does
// one step per Step() call (one file or folder, or one slice of a big file),
// so that a window can drive it from a timer and stop it between steps.
// Every walk uses lstat: links are copied or removed as links and never
// followed; pipes, devices and sockets are never opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileops/fs_port.h"

namespace vu::fileops {

struct StepFailure {
  std::string path;
  fs::FsError error = fs::FsError::None;
};

// What a walk has done so far.
struct TreeReport {
  std::vector<StepFailure> failures;  // failed steps the user is told of
  std::vector<std::string> specials;  // pipes, devices, sockets left out (paths)
  std::uint64_t files = 0;            // files and links done
  std::uint64_t folders = 0;          // folders done (a delete's)
  std::uint64_t bytes = 0;            // bytes of file data done
  std::string current;                // the path being worked on
  // Entries that did not arrive (or were not removed), the silent refusals
  // included: a copy onto itself, a read-only or folder target.
  std::uint64_t missing = 0;
  bool cancelled = false;
  bool whole() const { return missing == 0 && !cancelled; }
  // A step that failed: the entry is missing, and unless the refusal is a
  // silent one the user is told.
  void Fail(const std::string& path, fs::FsError e, bool told = true) {
    ++missing;
    if (told) failures.push_back({path, e});
  }
};

// Copies the entry `from` (file, link or folder tree) to `to`. Existing
// files are replaced (not read-only ones, folders or the file itself) and
// existing folders are merged into. A link where the tree has a folder is a
// failed step and is never entered. New folders are made 0700 and get the
// source's mode, time and stored attributes once their contents are in.
class TreeCopy {
 public:
  TreeCopy(FsPort& fs, std::string from, std::string to, std::uint64_t slice_bytes);
  ~TreeCopy();

  // For a move: a file that would replace one at the destination stays
  // whole under its temporary name (staged()) instead, so that nothing is
  // replaced before the whole entry has arrived; a link that is there
  // already with the same target counts as arrived.
  void SetReplacementsAside() { aside_ = true; }

  // One step; false once the walk has ended.
  bool Step();
  // Ends the walk; a file copied in part is removed.
  void Cancel();

  const TreeReport& report() const { return report_; }
  // The source entries that arrived whole, each after everything below it:
  // the order in which a move may delete them.
  struct Arrived {
    std::string path;  // the source
    std::string to;    // its copy
    fs::NodeKind kind = fs::NodeKind::File;
    bool is_dir() const { return kind == fs::NodeKind::Directory; }
  };
  const std::vector<Arrived>& arrived() const { return arrived_; }
  // What this walk made at the destination, in the order it made it:
  // folders, links and files under names that were free.
  struct Made {
    std::string path;
    bool is_dir = false;
  };
  const std::vector<Made>& made() const { return made_; }
  // The whole copies kept under a temporary name, each with the name it
  // is to replace.
  struct Staged {
    std::string tmp, to;
  };
  const std::vector<Staged>& staged() const { return staged_; }

 private:
  struct Task {
    bool close = false;  // a folder whose contents are done
    std::string from, to;
    bool made = false;
    std::uint64_t missing_at_open = 0;
    // The kind its folder's listing gave; a folder is looked at again
    // before it is entered, files and links are checked as they are opened.
    bool listed = false;
    fs::NodeKind kind = fs::NodeKind::File;
    // Its folder was made by this walk, so nothing is in the way of a file.
    bool in_new_folder = false;
    // For an entry, the open folders that hold `from` and `to`; for a
    // folder's close, those folders themselves. Empty ones go by path.
    fs::CopyFolders folders = {};
    unsigned depth = 0;  // folders above it within the walk
  };
  void Visit(const Task& t);
  void CloseFolder(const Task& t);

  FsPort& fs_;
  std::uint64_t slice_;
  unsigned hold_ = fs::FoldersToHold();  // folders the walk may keep open
  bool aside_ = false;
  std::vector<Task> stack_;
  std::unique_ptr<fs::FileCopy> file_;
  std::string file_from_, file_to_;
  TreeReport report_;
  std::vector<Arrived> arrived_;
  std::vector<Made> made_;
  std::vector<Staged> staged_;
};

// Moves the entry `from` to `to` on one file system by renames. A new name
// takes the whole entry in one rename; into an existing folder the entries
// are renamed one by one (never replacing anything). The source folders it
// empties stay until the move removes them (emptied()), so that every
// rename can still be taken back.
class TreeMove {
 public:
  TreeMove(FsPort& fs, std::string from, std::string to);
  bool Step();
  void Cancel();
  const TreeReport& report() const { return report_; }
  // The first rename was refused because the names lie on two mounts:
  // nothing was moved, and the entry must be copied instead.
  bool needs_copy() const { return needs_copy_; }
  struct Renamed {
    std::string from, to;
  };
  // Each rename done, in order.
  const std::vector<Renamed>& renamed() const { return renamed_; }
  // The source folders every entry of which left, deepest first.
  const std::vector<std::string>& emptied() const { return emptied_; }

 private:
  struct Task {
    bool close = false;
    std::string from, to;
    std::uint64_t missing_at_open = 0;
  };
  FsPort& fs_;
  std::vector<Task> stack_;
  TreeReport report_;
  std::vector<Renamed> renamed_;
  std::vector<std::string> emptied_;
  bool first_ = true;
  bool needs_copy_ = false;
};

// Removes the entry `path` with everything below it. The files of a folder
// go first, then its folders one by one; a file that cannot be deleted is
// skipped, but a folder that cannot be removed ends the walk there, and it
// never crosses into another file system (a mount point is such a folder).
class TreeDelete {
 public:
  TreeDelete(FsPort& fs, std::string path);
  bool Step();
  void Cancel();
  const TreeReport& report() const { return report_; }

 private:
  struct Task {
    bool close = false;
    std::string path;
    std::uint64_t missing_at_open = 0;
  };
  FsPort& fs_;
  std::vector<Task> stack_;
  TreeReport report_;
  bool have_device_ = false;
  std::uint64_t device_ = 0;
};

// True when the folder `from` is `dest_dir` or one of its ancestors, by
// device and inode, so that links and bind mounts are caught as well.
bool IsIntoItself(FsPort& fs, const std::string& from, const std::string& dest_dir);

}  // namespace vu::fileops
