// Taking back a move of one entry that failed part-way, one step per
// Step(), newest first: sources already deleted are copied back from their
// copies, replaced files swapped back, renamed pieces renamed back, and
// only then what the move made at the destination is removed. Nothing is
// removed that is the last whole copy of something: when a source cannot
// be brought back, its copy and the folders above it stay, and left()
// names them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "fileops/fs_port.h"
#include "fileops/tree_ops.h"

namespace vu::fileops {

class MoveUndo {
 public:
  explicit MoveUndo(FsPort& fs) : fs_(fs) {}

  // The steps, added in the order they are to run.
  void RestoreSource(const TreeCopy::Arrived& deleted);
  void FinishRestoredFolder(const TreeCopy::Arrived& deleted);
  // A whole copy swapped in place of the file `to`, which now lies at `tmp`.
  void SwapBack(const std::string& tmp, const std::string& to);
  void Remove(const std::string& path, bool is_dir);
  void RenameBack(const std::string& now, const std::string& back);

  bool empty() const { return actions_.empty(); }
  // One step; false once every step has run.
  bool Step();

  struct Left {
    std::string path;  // what stays where it should not
    fs::FsError error = fs::FsError::None;
  };
  const std::vector<Left>& left() const { return left_; }

 private:
  enum class Kind { RestoreFile, RestoreLink, RestoreFolder, FinishFolder, SwapBack, Remove, RemoveFolder, RenameBack };
  struct Action {
    Kind kind;
    std::string path;  // where it is now
    std::string back;  // where it goes back to
  };
  void Run(const Action& a);
  fs::FsError CopyBack(const std::string& from, const std::string& to);
  // `path` and the folders above it are kept.
  void Keep(const std::string& path);
  void Failed(const std::string& path, fs::FsError e);

  FsPort& fs_;
  std::vector<Action> actions_;
  size_t next_ = 0;
  std::set<std::string> keep_;
  std::vector<Left> left_;
};

}  // namespace vu::fileops
