// Renames, moves, removal and the pieces of a tree copy. A move within one
// file system is a rename; across file systems it is a copy, synced, and then
// the source removed, and a tree that fails part-way is taken back so that
// the source stays the one whole copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"
#include "platform/fs/path.h"

namespace vu::fs {

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) {
    struct stat a, b;
    if (lstat(from.c_str(), &a) == 0 && lstat(to.c_str(), &b) == 0 && SameInode(a, b) &&
        from != to)
      return rename(from.c_str(), to.c_str());
    errno = EEXIST;
    return -1;
  }
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // The file system has no atomic no-replace rename.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

namespace {

// True when both paths name one entry of one folder ("d/a" and "d/./a").
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat pa, pb;
  return BaseName(a) == BaseName(b) && stat(Parent(a).c_str(), &pa) == 0 &&
         stat(Parent(b).c_str(), &pb) == 0 && SameInode(pa, pb);
}

// Removes a tree below and including `path` without following links.
FsError RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return LastError(path);
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? FsError::None : LastError(path);
  std::vector<std::string> names;
  if (FsError e = ReadNames(path, names); e != FsError::None) return e;
  for (const auto& n : names) {
    FsError e = RemoveTree(JoinPath(path, n));
    if (e != FsError::None) return e;
  }
  return rmdir(path.c_str()) == 0 ? FsError::None : LastError(path);
}

// rename(2) with the rules of RenamePath; `err` is the errno of a failed
// rename (EXDEV tells the caller to copy).
FsError RenameChecked(const std::string& from, const std::string& to, bool overwrite, int& err) {
  err = 0;
  struct stat src;
  if (lstat(from.c_str(), &src) != 0) return LastError(from);
  struct stat dst;
  if (lstat(to.c_str(), &dst) == 0 && SameInode(src, dst) && !S_ISDIR(src.st_mode) &&
      src.st_nlink > 1 && !SameEntry(from, to)) {
    // Two names of one file: rename(2) would keep both and report success.
    return overwrite ? FsError::PathFileAccess : FsError::FileExists;
  }
  if (lstat(to.c_str(), &dst) == 0 && !SameInode(src, dst)) {
    if (!overwrite) return FsError::FileExists;
    if (S_ISDIR(dst.st_mode)) return FsError::PathFileAccess;  // only files are replaced
    if (!S_ISLNK(dst.st_mode) && !(dst.st_mode & S_IWUSR)) return FsError::PermissionDenied;
  }
  int r = overwrite ? rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
  if (r == 0) return FsError::None;
  err = errno;
  return ErrorFor(to, err);
}

// Copies a tree to a new `to`, keeping times, modes and links. Directory
// times are set after their contents, which would change them.
FsError CopyTree(const std::string& from, const std::string& to, bool& created) {
  created = false;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return LastError(from);
  if (S_ISLNK(st.st_mode)) {
    FsError e = CopyLink(from, to);
    created = e == FsError::None;
    return e;
  }
  if (S_ISREG(st.st_mode)) {
    FsError e = CopyFile(from, to, false);
    created = e == FsError::None;
    return e;
  }
  if (!S_ISDIR(st.st_mode)) return FsError::PathFileAccess;  // device, pipe, socket
  if (mkdir(to.c_str(), 0700) != 0) return LastError(to);
  created = true;
  std::vector<std::string> names;
  if (FsError e = ReadNames(from, names); e != FsError::None) return e;
  for (const auto& n : names) {
    bool inner = false;
    FsError e = CopyTree(JoinPath(from, n), JoinPath(to, n), inner);
    if (e != FsError::None) return e;
  }
  timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, to.c_str(), times, 0);
  chmod(to.c_str(), st.st_mode & 07777);
  return FsError::None;
}

// Moves a link to another file system. The link is made in a fresh folder
// beside `to` and renamed into place, so an existing `to` is replaced only by a
// link that could be made there.
FsError MoveLink(const std::string& from, const std::string& to, bool overwrite) {
  std::string dir = JoinPath(Parent(to), ".vu-XXXXXX");
  if (!mkdtemp(dir.data())) return LastError(to);
  std::string made = JoinPath(dir, "link");
  bool created = false;
  FsError e = CopyTree(from, made, created);
  if (e == FsError::None) {
    int r = overwrite ? rename(made.c_str(), to.c_str()) : RenameNoReplace(made, to);
    if (r != 0) e = ErrorFor(to, errno);
  }
  if (e != FsError::None && created) unlink(made.c_str());
  rmdir(dir.c_str());
  if (e != FsError::None) return e;
  return unlink(from.c_str()) == 0 ? FsError::None : LastError(from);
}

}  // namespace

FsError RenamePath(const std::string& from, const std::string& to, bool overwrite) {
  int err = 0;
  FsError e = RenameChecked(from, to, overwrite, err);
  return e;
}

FsError MovePath(const std::string& from, const std::string& to, bool overwrite) {
  int err = 0;
  FsError e = RenameChecked(from, to, overwrite, err);
  if (err != EXDEV) return e;
  struct stat src;
  if (lstat(from.c_str(), &src) != 0) return LastError(from);
  if (S_ISREG(src.st_mode)) {
    e = CopyFile(from, to, overwrite);
    if (e == FsError::None) e = SyncFileSystem(to);
    if (e != FsError::None) return e;
    return unlink(from.c_str()) == 0 ? FsError::None : LastError(from);
  }
  if (S_ISLNK(src.st_mode)) return MoveLink(from, to, overwrite);
  if (!S_ISDIR(src.st_mode)) return FsError::PathFileAccess;  // device, pipe, socket
  // RenameChecked has refused every other case already.
  struct stat dst;
  if (lstat(to.c_str(), &dst) == 0) return FsError::PathFileAccess;
  bool created = false;
  e = CopyTree(from, to, created);
  if (e != FsError::None) {
    if (created) RemoveTree(to);  // nothing half-copied stays; the source is whole
    return e;
  }
  if (FsError synced = SyncFileSystem(to); synced != FsError::None) return synced;
  return RemoveTree(from);
}

bool SameFileSystem(const std::string& a, const std::string& b) {
  auto device = [](std::string p, dev_t& dev) {
    struct stat st;
    for (int guard = 0; guard < 4096; ++guard) {
      if (stat(p.c_str(), &st) == 0) {
        dev = st.st_dev;
        return true;
      }
      std::string up = ParentPath(p);
      if (up == p) return false;
      p = up;
    }
    return false;
  };
  dev_t da, db;
  return device(a, da) && device(b, db) && da == db;
}

FsError DeleteFile(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return LastError(path);
  if (S_ISDIR(st.st_mode)) return FsError::PathFileAccess;
  // A read-only file is not deleted: the write bit is its read-only attribute.
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return FsError::PermissionDenied;
  return unlink(path.c_str()) == 0 ? FsError::None : LastError(path);
}

FsError MakeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 ? FsError::None : LastError(path);
}

FsError RemoveDirectory(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return LastError(path);
  if (!S_ISDIR(st.st_mode)) return FsError::PathNotFound;
  if (!(st.st_mode & S_IWUSR)) return FsError::PermissionDenied;
  return rmdir(path.c_str()) == 0 ? FsError::None : LastError(path);
}

FsError CopyLink(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return LastError(from);
  if (!S_ISLNK(st.st_mode)) return FsError::PathFileAccess;
  std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
  ssize_t n = readlink(from.c_str(), target.data(), target.size());
  if (n < 0) return LastError(from);
  target.resize(static_cast<size_t>(n));
  if (symlink(target.c_str(), to.c_str()) != 0) return LastError(to);
  timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return FsError::None;
}

bool SameLinks(const std::string& a, const std::string& b) {
  char ta[4096], tb[4096];
  ssize_t na = readlink(a.c_str(), ta, sizeof ta), nb = readlink(b.c_str(), tb, sizeof tb);
  return na >= 0 && na == nb && std::equal(ta, ta + na, tb);
}

FsError MakePrivateDirectory(const std::string& path, const FolderRef& in) {
  AtPath at(in, path);
  return mkdirat(at.dir, at.name, 0700) == 0 ? FsError::None : LastError(path);
}

FsError CopyFolderAttributes(const std::string& from, const std::string& to,
                             const CopyFolders& open_folders) {
  // The folders as the walk holds them, else opened here by their paths.
  FolderRef in = open_folders.from, out = open_folders.to;
  auto reopen = [](FolderRef& held, const std::string& path) {
    if (held) return true;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) held = std::make_shared<const OpenFolder>(fd);
    return fd >= 0;
  };
  if (!reopen(in, from)) return LastError(from);
  if (!reopen(out, to)) return LastError(to);
  struct stat st;
  if (fstat(in->fd(), &st) != 0) return ErrorFor(from, errno);
  CarryStoredBits(in->fd(), st.st_dev, out->fd());
  timespec times[2] = {st.st_atim, st.st_mtim};
  if (futimens(out->fd(), times) != 0 || fchmod(out->fd(), st.st_mode & 07777) != 0)
    return ErrorFor(to, errno);
  return FsError::None;
}

FsError SetMode(const std::string& path, unsigned mode) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return LastError(path);
  if (S_ISLNK(st.st_mode)) return FsError::PathFileAccess;
  return chmod(path.c_str(), mode & 07777) == 0 ? FsError::None : LastError(path);
}

FsError SyncFileSystem(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return LastError(path);
  int r = syncfs(fd);
  int err = errno;
  close(fd);
  return r == 0 ? FsError::None : ErrorFor(path, err);
}

FsError RenameNew(const std::string& from, const std::string& to, bool& cross_device) {
  int err = 0;
  FsError e = RenameChecked(from, to, /*overwrite=*/false, err);
  cross_device = err == EXDEV;
  return e;
}

}  // namespace vu::fs

namespace vu::fs {

FsError ExchangePaths(const std::string& a, const std::string& b) {
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return FsError::None;
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return FsError::PathFileAccess;
  return LastError(b);
}

}  // namespace vu::fs
