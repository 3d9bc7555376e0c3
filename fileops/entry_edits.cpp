/*
 * Joins a folder and an entry name into a path and passes one rename, folder creation or attribute
 * change to the given FsPort. The two attribute functions take whole lists and go on past an entry
 * that fails.
 */
#include "fileops/entry_edits.h"

#include "filelist/listing.h"
#include "platform/fs/path.h"

namespace vu::fileops {

using fs::FsError;

namespace {
constexpr unsigned kTickable = fs::kReadOnly | fs::kHidden | fs::kSystem | fs::kArchive;
}

FsError RenameEntry(FsPort& fs, const std::string& parent, const std::string& from,
                    const std::string& to) {
  if (to.empty()) return FsError::PathNotFound;
  // Answered before the port is called, so an unchanged name is reported as taken without touching
  // the disk.
  if (to == from) return FsError::FileExists;
  bool cross = false;
  return fs.Rename(JoinPath(parent, from), JoinPath(parent, to), cross);
}

FsError MakeDirectoryIn(FsPort& fs, const std::string& parent, const std::string& name) {
  return fs.MakeDirectory(JoinPath(parent, name));
}

bool MakeDirectoryCloses(FsError e) {
  return e == FsError::None || e == FsError::FileExists || e == FsError::PermissionDenied;
}

unsigned AttributeTicks(FsPort& fs, const std::string& source_dir,
                        const std::vector<std::string>& entries) {
  unsigned ticks = 0;
  for (const auto& e : entries) {
    std::string path = JoinPath(source_dir, EntryName(e));
    fs::Node n;
    if (fs.Lstat(path, n) != FsError::None || n.kind == fs::NodeKind::Link) continue;
    unsigned a = 0;
    // Bits add up over the entries: one read-only file and one hidden file tick both boxes.
    if (fs.GetAttributes(path, a) == FsError::None) ticks |= a & kTickable;
  }
  return ticks;
}

std::vector<FsError> ApplyAttributes(FsPort& fs, const std::string& source_dir,
                                     const std::vector<std::string>& entries, unsigned attributes) {
  std::vector<FsError> out;
  for (const auto& e : entries) {
    std::string path = JoinPath(source_dir, EntryName(e));
    fs::Node n;
    FsError err = fs.Lstat(path, n);
    if (err == FsError::None && n.kind == fs::NodeKind::Link) err = FsError::PathFileAccess;
    // Each step runs only while err is None, so the first failure is kept, and out[i] belongs to
    // entries[i].
    if (err == FsError::None) err = fs.SetAttributes(path, attributes & kTickable);
    out.push_back(err);
  }
  return out;
}

}  // namespace vu::fileops
