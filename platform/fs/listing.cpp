// Directory listings: the file manager's entries (links followed), the disk
// scan's (as they are, with their stored bits), the nodes of a tree walk
// (links apart) and the bare names a tree copy or removal reads, each from
// one pass over the directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"
#include "platform/fs/path.h"

namespace vu::fs {

namespace {

void FillEntry(const struct stat& st, DirEntry& e) {
  e.attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    e.attributes |= kDirectory;
    e.size = 0;
  } else {
    e.size = static_cast<std::uint64_t>(st.st_size);
  }
  if (!(st.st_mode & S_IWUSR)) e.attributes |= kReadOnly;
  if (!e.name.empty() && e.name[0] == '.') e.attributes |= kHidden;
  e.mtime = st.st_mtim.tv_sec;
  e.device = static_cast<std::uint64_t>(st.st_dev);
}

// The scan's entry from its own lstat: a link keeps its own size (the length
// of what it names), a FIFO, socket or device is a file of size 0.
void FillAsItIs(const struct stat& st, DirEntry& e) {
  FillEntry(st, e);
  e.link = S_ISLNK(st.st_mode);
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !e.link) e.size = 0;
}

// Only files and folders can hold stored bits, and only they are safe to open.
bool MayHoldStoredBits(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

// A link that points nowhere: a file of size 0 with the link's own time.
void FillDangling(const struct stat& link, DirEntry& e) {
  e.attributes = (!e.name.empty() && e.name[0] == '.') ? unsigned{kHidden} : 0u;
  e.size = 0;
  e.mtime = link.st_mtim.tv_sec;
  e.link = true;
  e.device = static_cast<std::uint64_t>(link.st_dev);
}

// Calls `each(name)` for every name `d` reads but "." and "..": the errno of
// a read that fails part-way, else 0.
template <typename Each>
int ReadEachName(DIR* d, Each each) {
  for (;;) {
    errno = 0;
    dirent* de = readdir(d);
    if (!de) break;
    const char* name = de->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    each(name);
  }
  return errno;
}

// Calls `each(name, d_type)` for every record of the open folder `fd` but
// "." and "..", read straight from the kernel into a buffer, until `each`
// returns false: the errno of a read that fails, ECANCELED when `each`
// stopped it, else 0.
template <typename Each>
int ReadRecords(int fd, Each each) {
  alignas(8) static thread_local char buf[32768];
  for (;;) {
    ssize_t n = getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
      off += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (!each(name, d->d_type)) return ECANCELED;
    }
  }
}

// Calls `each(dirfd, name, lstat)` for every entry of `dir` but "." and
// "..". An entry gone between the read and its lstat is passed over. A read
// that fails part-way is an error: a listing cut short must not look whole.
template <typename Each>
FsError WalkEntries(const std::string& dir, Each each) {
  DIR* d = opendir(dir.c_str());
  if (!d) return ErrorFor(dir, errno);
  int fd = dirfd(d);
  int err = ReadEachName(d, [&](const char* name) {
    struct stat st;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) each(fd, name, st);
  });
  closedir(d);
  return FromErrno(err);
}

void FillNode(const struct stat& st, Node& n) {
  n.kind = S_ISDIR(st.st_mode)   ? NodeKind::Directory
           : S_ISLNK(st.st_mode) ? NodeKind::Link
           : S_ISREG(st.st_mode) ? NodeKind::File
                                 : NodeKind::Special;
  n.size = n.kind == NodeKind::File ? static_cast<std::uint64_t>(st.st_size) : 0;
  n.device = st.st_dev;
  n.inode = st.st_ino;
  n.mode = st.st_mode & 07777;
}

}  // namespace

FsError ReadNames(const std::string& dir, std::vector<std::string>& names) {
  return WalkEntries(dir, [&](int, const char* name, const struct stat&) { names.emplace_back(name); });
}

void FillEntries(DirWork& w) {
  std::string path;
  for (std::size_t i; (i = w.next.fetch_add(1)) < w.count;) {
    DirEntry& e = (*w.entries)[i];
    const char* name = e.name.c_str();
    struct stat st;
    if (fstatat(w.dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      w.gone[i] = 1;
    } else if (w.as_it_is) {
      FillAsItIs(st, e);
      if (MayHoldStoredBits(st) && w.ask.load(std::memory_order_relaxed) &&
          !AddStoredBits(w.dfd, w.store, w.prefix, e, path))
        w.ask.store(false, std::memory_order_relaxed);
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target;
      if (fstatat(w.dfd, name, &target, 0) == 0) {
        FillEntry(target, e);
        e.link = true;
      } else {
        FillDangling(st, e);
      }
    } else {
      FillEntry(st, e);
    }
    if (w.done.fetch_add(1) + 1 == w.count) w.done.notify_all();
  }
}

FsError ListWithStat(const std::string& dir, std::vector<DirEntry>& out, bool as_it_is,
                     const ShareWork& share) {
  out.clear();
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return ErrorFor(dir, errno);
  FsError e = ListWithStatAt(dfd, dir, out, as_it_is, share);
  close(dfd);
  return e;
}

FsError ListWithStatAt(int dfd, const std::string& dir, std::vector<DirEntry>& out, bool as_it_is,
                       const ShareWork& share) {
  out.clear();
  // The stream reads through a descriptor of its own, so `dfd` stays open.
  int own = fcntl(dfd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return ErrorFor(dir, errno);
  DIR* d = fdopendir(own);
  if (!d) {
    int err = errno;
    close(own);
    return ErrorFor(dir, err);
  }
  // A directory's link count hints at nothing useful for files; start with a
  // generous reserve and let the vector grow from there.
  out.reserve(256);
  int err = ReadEachName(d, [&](const char* name) { out.emplace_back().name = name; });
  if (err != 0) {
    closedir(d);
    out.clear();
    return FromErrno(err);
  }
  auto work = std::make_shared<DirWork>();
  work->dfd = dirfd(d);
  work->as_it_is = as_it_is;
  if (as_it_is) {
    work->store = StoreOf(work->dfd);
    work->prefix = WithSlash(dir);
  }
  work->entries = &out;
  work->count = out.size();
  work->gone.assign(out.size(), 0);
  share(work);
  closedir(d);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!work->gone[i]) {
      if (kept != i) out[kept] = std::move(out[i]);
      ++kept;
    }
  out.resize(kept);
  return FsError::None;
}

void FillHere(const std::shared_ptr<DirWork>& w) { FillEntries(*w); }

FsError ListDirectory(const std::string& dir, std::vector<DirEntry>& out) {
  return ListWithStat(dir, out, false, FillHere);
}

FsError ListDirectoryAsItIs(const std::string& dir, std::vector<DirEntry>& out) {
  return ListWithStat(dir, out, true, FillHere);
}

FsError StatPath(const std::string& path, DirEntry& out) {
  out.name = BaseName(path);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    FillEntry(st, out);
    return FsError::None;
  }
  int err = errno;
  if (err == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    FillDangling(st, out);
    return FsError::None;
  }
  return ErrorFor(path, err);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

FsError ListNodes(const std::string& dir, std::vector<Node>& out) {
  out.clear();
  FsError e = WalkEntries(dir, [&](int, const char* name, const struct stat& st) {
    Node& n = out.emplace_back();
    n.name = name;
    FillNode(st, n);
  });
  if (e != FsError::None) out.clear();
  return e;
}

FsError ListKinds(const std::string& dir, const FolderRef& in, std::vector<Node>& out,
                  FolderRef& kept) {
  out.clear();
  kept.reset();
  AtPath at(in, dir);
  int fd = openat(at.dir, at.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(dir, errno);
  // The folder stays open for the walk, which a DIR stream would keep to
  // itself.
  auto folder = std::make_shared<const OpenFolder>(fd);
  const int err = ReadRecords(fd, [&](const char* name, unsigned char type) {
    Node node;
    switch (type) {
      case DT_REG: node.kind = NodeKind::File; break;
      case DT_DIR: node.kind = NodeKind::Directory; break;
      case DT_LNK: node.kind = NodeKind::Link; break;
      case DT_UNKNOWN: {
        // A file system that does not tell: asked entry by entry, as
        // ListNodes does, and an entry gone meanwhile is passed over.
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        FillNode(st, node);
        node.size = node.device = node.inode = 0;
        node.mode = 0;
        break;
      }
      default: node.kind = NodeKind::Special; break;
    }
    node.name = name;
    out.push_back(std::move(node));
    return true;
  });
  if (err != 0) {
    out.clear();
    return FromErrno(err);
  }
  kept = std::move(folder);
  return FsError::None;
}

FsError TallyFolder(const std::string& dir, FolderTally& out, const std::atomic<bool>* stop) {
  out = {};
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(dir, errno);
  const int err = ReadRecords(fd, [&](const char* name, unsigned char type) {
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    switch (type) {
      case DT_DIR: out.folders.emplace_back(name); return true;
      case DT_LNK: ++out.files; return true;
      case DT_REG: case DT_UNKNOWN: break;
      default: return true;  // a pipe, device or socket
    }
    // Only the size and, where the listing does not tell, the kind: an entry
    // gone meanwhile is passed over.
    struct statx sx;
    if (statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &sx) != 0) return true;
    if (S_ISDIR(sx.stx_mode)) {
      out.folders.emplace_back(name);
    } else if (S_ISREG(sx.stx_mode)) {
      ++out.files;
      out.bytes += sx.stx_size;
    } else if (S_ISLNK(sx.stx_mode)) {
      ++out.files;
    }
    return true;
  });
  close(fd);
  if (err != 0) {
    out = {};
    return FromErrno(err);
  }
  return FsError::None;
}

FsError LstatNode(const std::string& path, Node& out) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return LastError(path);
  out.name = BaseName(path);
  FillNode(st, out);
  return FsError::None;
}

FsError StatNode(const std::string& path, Node& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return LastError(path);
  out.name = BaseName(path);
  FillNode(st, out);
  return FsError::None;
}

}  // namespace vu::fs
