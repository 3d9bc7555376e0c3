// What the pieces of fs share among themselves and callers never see: the
// error of a failed call, the rename that never replaces, the stored bits a
// copy carries over, and the work of one directory listing, which the disk
// scan's helper threads take part in.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/path.h"

namespace vu::fs {

// The directory part of `path` as the kernel resolves it ("." for a bare name).
inline std::string Parent(const std::string& path) { return ParentPath(path); }

// FsError for a failed call on `path`: a missing entry whose folder is missing
// as well is a missing path, not a missing file.
FsError ErrorFor(const std::string& path, int err);

// ErrorFor with errno.
FsError LastError(const std::string& path);

// Where an *at call finds `path`: its last name in the open folder `in`,
// or, without one, the whole path from the working folder.
struct AtPath {
  AtPath(const FolderRef& in, const std::string& path) {
    if (in && !path.empty() && path.back() != '/') {
      dir = in->fd();
      const auto slash = path.rfind('/');
      name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    } else {
      name = path.c_str();
    }
  }
  int dir = AT_FDCWD;
  const char* name;
};

inline bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames without replacing an existing entry. `from` and `to` naming one
// file (a change of case on a file system that ignores case) is a rename.
int RenameNoReplace(const std::string& from, const std::string& to);

// The names in a directory, without "." and "..". A read that fails part-way
// is an error: a tree copied from a short list would lose the rest when the
// source is deleted.
FsError ReadNames(const std::string& dir, std::vector<std::string>& names);

// Gives `out` the stored bits of `in`. A destination that cannot store
// them (no extended attributes) keeps none; that is not a failed copy.
void CarryStoredBits(int in, dev_t in_dev, int out);


// Where the entries of one directory keep their hidden and system bits.
enum class AttrStore {
  Fat,        // the FAT attribute ioctl, one open per entry
  DosAttrib,  // user.DOSATTRIB, asked per entry
  Stacked,    // user.DOSATTRIB, where each entry may lie on a different file system
  None,       // a file system that holds neither
};

// Where the entries of the open directory `dfd` keep their bits, by its file system.
AttrStore StoreOf(int dfd);

// `dir` ending in a slash, the prefix of its entries' paths.
inline std::string WithSlash(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

// Adds the stored bits of the entry `e` of the open directory `dfd` (whose path
// with a slash is `prefix`). False when the answer says the directory's file
// system holds no such attribute at all: its other entries need not be asked.
bool AddStoredBits(int dfd, AttrStore store, const std::string& prefix, DirEntry& e,
                   std::string& path);

// The entries of one open directory being filled in. Their names are read
// first; then each entry is stated and given its stored bits by whichever
// thread takes it next, so the per-entry system calls of a large directory
// can be shared out. `count` is fixed before any thread sees the work: a
// thread that comes late finds nothing left and never touches `entries`.
struct DirWork {
  int dfd = -1;
  bool as_it_is = false;             // the scan's listing: lstat alone, with stored bits
  AttrStore store = AttrStore::None;
  std::string prefix;
  std::vector<DirEntry>* entries = nullptr;
  std::size_t count = 0;
  std::vector<char> gone;            // stat failed: removed meanwhile
  std::atomic<bool> ask{true};       // stored bits still worth asking for
  std::atomic<std::size_t> next{0};  // the next entry to take
  std::atomic<std::size_t> done{0};  // entries filled in
};

// Takes entries of `w` and fills them in until none is left.
void FillEntries(DirWork& w);

// Fills in every entry of a listing's work before it returns: FillHere, or
// the scan's helper threads running FillEntries alongside the caller.
using ShareWork = std::function<void(const std::shared_ptr<DirWork>&)>;

// Reads the names of `dir` into `out`, then fills the entries in (as they
// are, with their stored bits, when `as_it_is`; else links followed): on
// this thread alone, or through `share`.
FsError ListWithStat(const std::string& dir, std::vector<DirEntry>& out, bool as_it_is,
                     const ShareWork& share);

// ListWithStat of the open folder `dfd` (left open), whose path `dir` is
// for the stored bits' fallback and the messages.
FsError ListWithStatAt(int dfd, const std::string& dir, std::vector<DirEntry>& out, bool as_it_is,
                       const ShareWork& share);

// A ShareWork that fills every entry in on the calling thread.
void FillHere(const std::shared_ptr<DirWork>& w);

}  // namespace vu::fs
