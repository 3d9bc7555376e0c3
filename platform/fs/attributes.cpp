#include "platform/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/fs/path.h"

namespace vu::fs {

namespace {

constexpr const char kDosAttrib[] = "user.DOSATTRIB";
constexpr unsigned kDosBits = kHidden | kSystem | kArchive;

// The directory part of `path` as the kernel resolves it ("." for a bare name).
std::string Parent(const std::string& path) { return ParentPath(path); }

// FsError for a failed call on `path`: a missing entry whose folder is missing
// as well is a missing path, not a missing file.
FsError ErrorFor(const std::string& path, int err) {
  if (err == ENOENT) {
    struct stat st;
    std::string parent = Parent(path);
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FsError::PathNotFound;
    return FsError::FileNotFound;
  }
  return FromErrno(err);
}

FsError LastError(const std::string& path) { return ErrorFor(path, errno); }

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
}

// A link that points nowhere: a file of size 0 with the link's own time.
void FillDangling(const struct stat& link, DirEntry& e) {
  e.attributes = (!e.name.empty() && e.name[0] == '.') ? unsigned{kHidden} : 0u;
  e.size = 0;
  e.mtime = link.st_mtim.tv_sec;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when both paths name one entry of one folder ("d/a" and "d/./a").
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat pa, pb;
  return BaseName(a) == BaseName(b) && stat(Parent(a).c_str(), &pa) == 0 &&
         stat(Parent(b).c_str(), &pb) == 0 && SameInode(pa, pb);
}

// Renames without replacing an existing entry. `from` and `to` naming one
// file (a change of case on a file system that ignores case) is a rename.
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

bool OnFat(int fd) {
  struct statfs sf;
  return fstatfs(fd, &sf) == 0 && sf.f_type == MSDOS_SUPER_MAGIC;
}

// Reads the hex text at the start of a user.DOSATTRIB value ("0x20"; newer
// Samba follows it with a NUL and a binary block).
bool ParseDosAttrib(const char* data, ssize_t len, unsigned& bits) {
  if (len < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X')) return false;
  unsigned v = 0;
  ssize_t i = 2;
  for (; i < len; ++i) {
    char c = data[i];
    int d = (c >= '0' && c <= '9') ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<unsigned>(d);
  }
  if (i == 2) return false;
  bits = v;
  return true;
}

// Reads user.DOSATTRIB. 0 when the file has none; -1 with errno on failure.
int ReadDosAttrib(const std::string& path, unsigned& bits) {
  char buf[256];
  ssize_t n = getxattr(path.c_str(), kDosAttrib, buf, sizeof buf);
  if (n < 0) {
    if (errno == ERANGE) {
      std::unique_ptr<char[]> big;
      ssize_t need = getxattr(path.c_str(), kDosAttrib, nullptr, 0);
      if (need < 0) return -1;
      big.reset(new char[static_cast<size_t>(need)]);
      n = getxattr(path.c_str(), kDosAttrib, big.get(), static_cast<size_t>(need));
      if (n < 0) return -1;
      return ParseDosAttrib(big.get(), n, bits) ? 1 : 0;
    }
    return -1;
  }
  return ParseDosAttrib(buf, n, bits) ? 1 : 0;
}

bool NoXattrSupport(int err) { return err == ENODATA || err == ENOTSUP; }

// Calls `each(dirfd, name, lstat)` for every entry of `dir` but "." and
// "..". An entry gone between the read and its lstat is passed over. A read
// that fails part-way is an error: a listing cut short must not look whole.
template <typename Each>
FsError WalkEntries(const std::string& dir, Each each) {
  DIR* d = opendir(dir.c_str());
  if (!d) return ErrorFor(dir, errno);
  int fd = dirfd(d);
  for (;;) {
    errno = 0;
    dirent* de = readdir(d);
    if (!de) break;
    const char* name = de->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat st;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    each(fd, name, st);
  }
  int err = errno;
  closedir(d);
  return FromErrno(err);
}

// The names in a directory, without "." and "..". A read that fails part-way
// is an error: a tree copied from a short list would lose the rest when the
// source is deleted.
FsError ReadNames(const std::string& dir, std::vector<std::string>& names) {
  return WalkEntries(dir, [&](int, const char* name, const struct stat&) { names.emplace_back(name); });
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

FsError CopyRegular(const std::string& from, const std::string& to, bool overwrite);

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
    FsError e = CopyRegular(from, to, false);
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

FsError CopyRegular(const std::string& from, const std::string& to, bool overwrite) {
  std::unique_ptr<FileCopy> copy;
  if (FsError e = FileCopy::Open(from, to, overwrite, copy); e != FsError::None) return e;
  for (bool done = false; !done;)
    if (FsError e = copy->Step(std::uint64_t{1} << 30, done); e != FsError::None) return e;
  return copy->Finish();
}

// The hidden, system and archive bits stored for an open file, or 0.
// Whether the file system of `fd` (device `dev`) is FAT, remembered for the
// last device asked: a tree copy asks once per file, almost always of one disk.
bool OnFatDevice(int fd, dev_t dev) {
  static thread_local dev_t last_dev = 0;
  static thread_local bool last_fat = false, known = false;
  if (!known || dev != last_dev) {
    last_fat = OnFat(fd);
    last_dev = dev;
    known = true;
  }
  return last_fat;
}

unsigned StoredBits(int fd, dev_t dev) {
  if (OnFatDevice(fd, dev)) {
    __u32 a = 0;
    return ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &a) == 0 ? (a & kDosBits) : 0u;
  }
  char buf[256];
  ssize_t n = fgetxattr(fd, kDosAttrib, buf, sizeof buf);
  unsigned bits = 0;
  return n > 0 && ParseDosAttrib(buf, n, bits) ? (bits & kDosBits) : 0u;
}

// Gives `out` the stored bits of `in`. A destination that cannot store
// them (no extended attributes) keeps none; that is not a failed copy.
void CarryStoredBits(int in, dev_t in_dev, int out) {
  unsigned bits = StoredBits(in, in_dev);
  if (bits == 0) return;
  if (OnFat(out)) {
    __u32 a = 0;
    if (ioctl(out, FAT_IOCTL_GET_ATTRIBUTES, &a) == 0) {
      a = (a & ~static_cast<__u32>(kDosBits)) | bits;
      ioctl(out, FAT_IOCTL_SET_ATTRIBUTES, &a);
    }
    return;
  }
  char text[16];
  int len = std::snprintf(text, sizeof text, "0x%x", bits);
  fsetxattr(out, kDosAttrib, text, static_cast<size_t>(len), 0);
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

int MakeTemporaryBeside(const std::string& path, std::string& tmp, unsigned mode) {
  std::string dir = Parent(path);
  std::string base = BaseName(path);
  // Keep the temporary name short: a long destination name must still leave
  // room for the suffix within NAME_MAX.
  if (base.size() > 200) base.resize(200);
  static std::atomic<unsigned> counter{0};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long v = static_cast<unsigned long>(getpid()) * 2654435761u ^
                      static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (counter.fetch_add(1) * 40503u);
    std::string suffix;
    for (int k = 0; k < 6; ++k, v /= 36) suffix.push_back(kChars[v % 36]);
    tmp = JoinPath(dir, "." + base + ".vu-" + suffix);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

const char* FsErrorText(FsError e) {
  switch (e) {
    case FsError::None: return "正常に終了しました";
    case FsError::FileNotFound: return "ファイルが見つかりません";
    case FsError::PathNotFound: return "パスが見つかりません";
    case FsError::PathFileAccess: return "パス名またはファイル名のアクセスエラーです";
    case FsError::PermissionDenied: return "書き込みが許可されていません";
    case FsError::FileExists: return "同じ名前のファイルが既にあります";
    case FsError::DiskFull: return "ディスクの空きが足りません";
    case FsError::NotReady: return "ドライブの準備ができていません";
    case FsError::Other: break;
  }
  return "ファイル操作に失敗しました";
}

FsError FromErrno(int err) {
  switch (err) {
    case 0: return FsError::None;
    case ENOENT: return FsError::FileNotFound;
    case ENOTDIR:
    case ELOOP: return FsError::PathNotFound;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
    case EMLINK: return FsError::PathFileAccess;
    case EACCES:
    case EPERM:
    case EROFS: return FsError::PermissionDenied;
    case EEXIST: return FsError::FileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FsError::DiskFull;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT: return FsError::NotReady;
    default: return FsError::Other;
  }
}

namespace {

// Where the entries of one directory keep their hidden and system bits.
enum class AttrStore {
  Fat,        // the FAT attribute ioctl, one open per entry
  DosAttrib,  // user.DOSATTRIB, asked per entry
  Stacked,    // user.DOSATTRIB, where each entry may lie on a different file system
  None,       // a file system that holds neither
};

AttrStore StoreOf(int dfd) {
  struct statfs sf;
  if (fstatfs(dfd, &sf) != 0) return AttrStore::Stacked;  // unknown: ask every entry
  switch (sf.f_type) {
    case MSDOS_SUPER_MAGIC:
      return AttrStore::Fat;
    // CD, DVD and exFAT media: no extended attributes and no FAT ioctl.
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
      return AttrStore::None;
    // An overlay answers from the layer that holds each entry, a FUSE server
    // as it likes: one entry without extended attributes says nothing of the next.
    case OVERLAYFS_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
      return AttrStore::Stacked;
    default:
      return AttrStore::DosAttrib;
  }
}

// getxattrat(2) (Linux 6.13) takes the name relative to the open directory,
// so the kernel does not walk the directory's path again for every entry.
// New system calls have one number on every architecture.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

struct XattrArgs {
  __aligned_u64 value;
  __u32 size;
  __u32 flags;
};

std::atomic<bool> g_no_getxattrat{false};

ssize_t GetXattrAt(int dfd, const char* name, const std::string& path, void* buf, size_t size) {
  if (!g_no_getxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(buf), static_cast<__u32>(size), 0};
    long n = syscall(SYS_getxattrat, dfd, name, 0, kDosAttrib, &args, sizeof args);
    if (n >= 0) return n;
    const int err = errno;
    if (err == ENODATA || err == ENOTSUP || err == ERANGE || err == ENOENT) return -1;
    // An older kernel, or a sandbox that refuses the call: the path form.
    if (err == ENOSYS) g_no_getxattrat.store(true, std::memory_order_relaxed);
  }
  return getxattr(path.c_str(), kDosAttrib, buf, size);
}

// ReadDosAttrib for the entry `name` of the open directory `dfd` (at `path`).
int ReadDosAttribAt(int dfd, const char* name, const std::string& path, unsigned& bits) {
  char buf[256];
  ssize_t n = GetXattrAt(dfd, name, path, buf, sizeof buf);
  if (n >= 0) return ParseDosAttrib(buf, n, bits) ? 1 : 0;
  if (errno != ERANGE) return -1;
  ssize_t need = GetXattrAt(dfd, name, path, nullptr, 0);
  if (need < 0) return -1;
  std::unique_ptr<char[]> big(new char[static_cast<size_t>(need) + 1]);
  n = GetXattrAt(dfd, name, path, big.get(), static_cast<size_t>(need));
  if (n < 0) return -1;
  return ParseDosAttrib(big.get(), n, bits) ? 1 : 0;
}

std::string WithSlash(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

// Adds the stored bits of the entry `e` of the open directory `dfd` (whose path
// with a slash is `prefix`). False when the answer says the directory's file
// system holds no such attribute at all: its other entries need not be asked.
bool AddStoredBits(int dfd, AttrStore store, const std::string& prefix, DirEntry& e,
                   std::string& path) {
  if (store == AttrStore::None) return false;
  unsigned bits = 0;
  if (store == AttrStore::Fat) {
    int fd = openat(dfd, e.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return true;
    __u32 a = 0;
    if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &a) == 0) bits = a & kDosBits;
    close(fd);
  } else {
    path.assign(prefix).append(e.name);
    int r = ReadDosAttribAt(dfd, e.name.c_str(), path, bits);
    if (r < 0 && errno == ENOTSUP && store == AttrStore::DosAttrib) return false;
    if (r <= 0) return true;
  }
  e.attributes |= bits & kDosBits;
  return true;
}

// AddStoredAttributes over the open directory `dfd`, which is `dir`. One
// fstatfs decides how the bits are read; where they cannot exist, nothing is
// asked per entry.
void AddStoredAttributesAt(int dfd, const std::string& dir, std::vector<DirEntry>& entries) {
  const AttrStore store = StoreOf(dfd);
  const std::string prefix = WithSlash(dir);
  std::string path;
  for (DirEntry& e : entries)
    if (!AddStoredBits(dfd, store, prefix, e, path)) return;
}

// The entries of one open directory being filled in. Their names are read
// first; then each entry is stated and given its stored bits by whichever
// thread takes it next, so the per-entry system calls of a large directory
// can be shared out. `count` is fixed before any thread sees the work: a
// thread that comes late finds nothing left and never touches `entries`.
struct DirWork {
  int dfd = -1;
  AttrStore store = AttrStore::None;
  std::string prefix;
  std::vector<DirEntry>* entries = nullptr;
  std::size_t count = 0;
  std::vector<char> gone;            // stat failed: removed meanwhile
  std::atomic<bool> ask{true};       // stored bits still worth asking for
  std::atomic<std::size_t> next{0};  // the next entry to take
  std::atomic<std::size_t> done{0};  // entries filled in
};

void FillEntries(DirWork& w) {
  std::string path;
  for (std::size_t i; (i = w.next.fetch_add(1)) < w.count;) {
    DirEntry& e = (*w.entries)[i];
    const char* name = e.name.c_str();
    struct stat st;
    if (fstatat(w.dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      w.gone[i] = 1;
    } else {
      if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (fstatat(w.dfd, name, &target, 0) == 0)
          FillEntry(target, e);
        else
          FillDangling(st, e);
      } else {
        FillEntry(st, e);
      }
      if (w.ask.load(std::memory_order_relaxed) && !AddStoredBits(w.dfd, w.store, w.prefix, e, path))
        w.ask.store(false, std::memory_order_relaxed);
    }
    if (w.done.fetch_add(1) + 1 == w.count) w.done.notify_all();
  }
}

// Reads the names of `dir` into `out`, then fills the entries in: on this
// thread alone, or through `share`, which runs FillEntries on more threads
// and returns once every entry is done.
template <class Share>
FsError ListWithStat(const std::string& dir, std::vector<DirEntry>& out, bool stored,
                     Share share) {
  out.clear();
  DIR* d = opendir(dir.c_str());
  if (!d) return ErrorFor(dir, errno);
  // A directory's link count hints at nothing useful for files; start with a
  // generous reserve and let the vector grow from there.
  out.reserve(256);
  for (;;) {
    errno = 0;
    dirent* de = readdir(d);
    if (!de) break;
    const char* name = de->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    out.emplace_back().name = name;
  }
  int err = errno;
  if (err != 0) {
    closedir(d);
    out.clear();
    return FromErrno(err);
  }
  auto work = std::make_shared<DirWork>();
  work->dfd = dirfd(d);
  if (stored) {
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

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long a thread that ran out of work keeps looking before it sleeps: the
// next directory of a scan usually comes sooner, and waking a sleeping thread
// costs more than the entries of a small directory.
constexpr auto kSpinFor = std::chrono::microseconds(50);

// Spins, then sleeps, until `value` no longer holds `old`.
template <class T>
T AwaitChange(const std::atomic<T>& value, T old) {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned n = 0;; ++n) {
    T now = value.load();
    if (now != old) return now;
    if (n % 64 == 63 && std::chrono::steady_clock::now() > until) {
      value.wait(old);
    } else {
      CpuRelax();
    }
  }
}

}  // namespace

// Helper threads that wait for a directory's work and take entries from it
// alongside the caller.
class ScanLister::Helpers {
 public:
  explicit Helpers(unsigned n) {
    try {
      for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      // Fewer helpers than asked for (or none) still list correctly.
    }
  }
  ~Helpers() {
    quit_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (auto& t : threads_) t.join();
  }
  bool Empty() const { return threads_.empty(); }

  void Run(const std::shared_ptr<DirWork>& w) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      work_ = w;
    }
    generation_.fetch_add(1);
    generation_.notify_all();
    FillEntries(*w);
    // Entries the helpers have taken may still be in progress.
    for (std::size_t done = w->done.load(); done < w->count;) done = AwaitChange(w->done, done);
    std::lock_guard<std::mutex> lock(mu_);
    work_.reset();
  }

 private:
  void Loop() {
    unsigned seen = 0;
    for (;;) {
      seen = AwaitChange(generation_, seen);
      if (quit_.load()) return;
      std::shared_ptr<DirWork> w;
      {
        std::lock_guard<std::mutex> lock(mu_);
        w = work_;
      }
      if (w) FillEntries(*w);
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::shared_ptr<DirWork> work_;
  std::atomic<unsigned> generation_{0};
  std::atomic<bool> quit_{false};
};

ScanLister::ScanLister() = default;
ScanLister::~ScanLister() = default;

FsError ScanLister::List(const std::string& dir, std::vector<DirEntry>& out) {
  return ListWithStat(dir, out, true, [this](const std::shared_ptr<DirWork>& w) {
    if (w->count < kShareFrom) return FillHere(w);
    if (!helpers_) {
      unsigned cores = std::thread::hardware_concurrency();
      helpers_ = std::make_unique<Helpers>(cores > 1 ? std::min(cores - 1, kHelpers) : 0u);
    }
    if (helpers_->Empty()) return FillHere(w);
    helpers_->Run(w);
  });
}

FsError ListDirectory(const std::string& dir, std::vector<DirEntry>& out) {
  return ListWithStat(dir, out, false, FillHere);
}

FsError ListDirectoryWithStoredAttributes(const std::string& dir, std::vector<DirEntry>& out) {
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

FsError CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  return CopyRegular(from, to, overwrite);
}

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
    e = CopyRegular(from, to, overwrite);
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

FsError ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Write the file the link names, and keep the link.
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (real) target = real.get();
  }
  mode_t mode = 0666;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return FsError::PathFileAccess;  // a folder, a device, a pipe
    if (!(st.st_mode & S_IWUSR)) return FsError::PermissionDenied;  // read-only stays as it is
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return LastError(target);
  }
  std::string tmp;
  int fd = MakeTemporaryBeside(target, tmp, mode);
  if (fd < 0) return LastError(target);
  int err = 0;
  for (std::size_t done = 0; done < bytes.size() && err == 0;) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
    } else if (w < 0 && errno != EINTR) {
      err = errno;
    } else if (w == 0) {
      err = EIO;
    }
  }
  // An existing file keeps its permission bits; the umask does not cut them.
  if (err == 0 && mode != 0666 && fchmod(fd, mode) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(tmp.c_str());
    return ErrorFor(target, err);
  }
  int dfd = open(Parent(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return FsError::None;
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

void AddStoredAttributes(const std::string& dir, std::vector<DirEntry>& entries) {
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  AddStoredAttributesAt(dfd, dir, entries);
  close(dfd);
}

FsError GetAttributes(const std::string& path, unsigned& attributes) {
  attributes = 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return LastError(path);
  if (S_ISDIR(st.st_mode)) attributes |= kDirectory;
  if (!(st.st_mode & S_IWUSR)) attributes |= kReadOnly;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && OnFat(fd)) {
    __u32 fat = 0;
    int r = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat);
    int err = errno;
    close(fd);
    if (r != 0) return FromErrno(err);
    attributes |= fat & kDosBits;
    return FsError::None;
  }
  if (fd >= 0) close(fd);
  unsigned bits = 0;
  if (ReadDosAttrib(path, bits) < 0) {
    if (NoXattrSupport(errno)) return FsError::None;
    return LastError(path);
  }
  attributes |= bits & kDosBits;
  return FsError::None;
}

FsError SetAttributes(const std::string& path, unsigned attributes) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return LastError(path);
  if (S_ISLNK(st.st_mode)) return FsError::PathFileAccess;
  const bool read_only = attributes & kReadOnly;
  const unsigned wanted = attributes & kDosBits;

  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && OnFat(fd)) {
    __u32 fat = 0;
    FsError e = FsError::None;
    if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &fat) != 0) {
      e = FromErrno(errno);
    } else {
      __u32 next = (fat & ~static_cast<__u32>(kDosBits | kReadOnly)) | wanted |
                   (read_only ? ATTR_RO : 0);
      if (next != fat && ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &next) != 0) e = FromErrno(errno);
    }
    close(fd);
    return e;
  }
  if (fd >= 0) close(fd);

  // Elsewhere the owner write bit is read-only and user.DOSATTRIB holds the
  // rest. Writing the extended attribute needs write access, so the bit is
  // cleared first and set last.
  mode_t writable = st.st_mode | S_IWUSR;
  mode_t final_mode = read_only ? (st.st_mode & ~static_cast<mode_t>(0222)) : writable;
  final_mode &= 07777;
  unsigned stored = 0;
  int have = ReadDosAttrib(path, stored);
  if (have < 0 && !NoXattrSupport(errno)) return LastError(path);
  bool need_xattr = have > 0 ? (stored & kDosBits) != wanted : wanted != 0;
  if (need_xattr) {
    bool opened = false;
    if (!(st.st_mode & S_IWUSR)) {
      if (chmod(path.c_str(), writable & 07777) != 0) return LastError(path);
      opened = true;
    }
    char text[16];
    unsigned next = (have > 0 ? (stored & ~kDosBits & ~static_cast<unsigned>(kReadOnly)) : 0) |
                    wanted;
    int len = std::snprintf(text, sizeof text, "0x%x", next);
    int r = setxattr(path.c_str(), kDosAttrib, text, static_cast<size_t>(len), 0);
    int err = errno;
    if (r != 0) {
      if (opened) chmod(path.c_str(), st.st_mode & 07777);
      return err == ENOTSUP ? FsError::Other : ErrorFor(path, err);
    }
  }
  if ((st.st_mode & 07777) != final_mode || need_xattr) {
    if (chmod(path.c_str(), final_mode) != 0) return LastError(path);
  }
  return FsError::None;
}

}  // namespace vu::fs

namespace vu::fs {

FsError FileCopy::Open(const std::string& from, const std::string& to, bool overwrite,
                       std::unique_ptr<FileCopy>& out, CopyRefusal* why) {
  out.reset();
  CopyRefusal refusal = CopyRefusal::None;
  auto refuse = [&](CopyRefusal r, FsError e) {
    refusal = r;
    if (why) *why = refusal;
    return e;
  };
  if (why) *why = CopyRefusal::None;
  // O_NONBLOCK keeps a named pipe from blocking the open; it is refused below.
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) return LastError(from);
  std::unique_ptr<FileCopy> c(new FileCopy);
  c->in_ = in;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    return refuse(CopyRefusal::NotAFile, FsError::PathFileAccess);
  // O_NONBLOCK stays: a regular file's reads ignore it.
  struct stat dst;
  if (stat(to.c_str(), &dst) == 0) {
    if (SameInode(st, dst)) return refuse(CopyRefusal::OntoItself, FsError::PathFileAccess);
    if (!overwrite) return refuse(CopyRefusal::Exists, FsError::FileExists);
    if (S_ISDIR(dst.st_mode)) return refuse(CopyRefusal::FolderTarget, FsError::PathFileAccess);
    if (!(dst.st_mode & S_IWUSR))
      return refuse(CopyRefusal::ReadOnlyTarget, FsError::PermissionDenied);
  } else if (!overwrite && lstat(to.c_str(), &dst) == 0) {
    return refuse(CopyRefusal::Exists, FsError::FileExists);  // a link that points nowhere
  }
  c->out_ = MakeTemporaryBeside(to, c->tmp_);
  if (c->out_ < 0) {
    c->tmp_.clear();
    return LastError(to);
  }
  c->to_ = to;
  c->overwrite_ = overwrite;
  c->size_ = static_cast<std::uint64_t>(st.st_size);
  c->mode_ = st.st_mode;
  c->device_ = st.st_dev;
  c->times_[0] = st.st_atim;
  c->times_[1] = st.st_mtim;
  out = std::move(c);
  return FsError::None;
}

FileCopy::~FileCopy() { Abort(); }

void FileCopy::Abort() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (!tmp_.empty()) unlink(tmp_.c_str());
  in_ = out_ = -1;
  tmp_.clear();
}

FsError FileCopy::Step(std::uint64_t max_bytes, bool& done) {
  done = false;
  if (out_ < 0) return FsError::Other;
  std::uint64_t left = max_bytes;
  while (left > 0) {
    size_t want = static_cast<size_t>(left < (1u << 30) ? left : (1u << 30));
    ssize_t n;
    if (!plain_io_) {
      // copy_file_range lets the kernel share or copy the blocks; plain read
      // and write take over where it is not offered.
      n = copy_file_range(in_, nullptr, out_, nullptr, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                    errno == EOPNOTSUPP || errno == EBADF || errno == EPERM)) {
        plain_io_ = true;
        // It may have copied part before failing; go on from there.
        if (lseek(in_, static_cast<off_t>(copied_), SEEK_SET) < 0 ||
            lseek(out_, static_cast<off_t>(copied_), SEEK_SET) < 0)
          return ErrorFor(to_, errno);
        continue;
      }
    } else {
      static thread_local std::unique_ptr<char[]> buf(new char[1 << 17]);
      n = read(in_, buf.get(), want < (1u << 17) ? want : (1u << 17));
      for (ssize_t off = 0; n > 0 && off < n;) {
        ssize_t w = write(out_, buf.get() + off, static_cast<size_t>(n - off));
        if (w < 0) {
          if (errno == EINTR) continue;
          return ErrorFor(to_, errno);
        }
        off += w;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFor(to_, errno);
    }
    if (n == 0) {
      done = true;
      return FsError::None;
    }
    copied_ += static_cast<std::uint64_t>(n);
    left = static_cast<std::uint64_t>(n) < left ? left - static_cast<std::uint64_t>(n) : 0;
  }
  return FsError::None;
}

FsError FileCopy::Finish() {
  if (out_ < 0) return FsError::Other;
  CarryStoredBits(in_, device_, out_);
  if (fchmod(out_, mode_ & 0777) != 0 || futimens(out_, times_) != 0) return ErrorFor(to_, errno);
  int fd = out_;
  out_ = -1;
  if (close(fd) != 0) return ErrorFor(to_, errno);
  int r = overwrite_ ? rename(tmp_.c_str(), to_.c_str()) : RenameNoReplace(tmp_, to_);
  if (r != 0) return ErrorFor(to_, errno);
  tmp_.clear();
  close(in_);
  in_ = -1;
  return FsError::None;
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

FsError MakePrivateDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 ? FsError::None : LastError(path);
}

FsError CopyFolderAttributes(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return LastError(from);
  int out = open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (out < 0) {
    FsError e = LastError(to);
    close(in);
    return e;
  }
  struct stat st;
  FsError e = FsError::None;
  if (fstat(in, &st) != 0) {
    e = ErrorFor(from, errno);
  } else {
    CarryStoredBits(in, st.st_dev, out);
    timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0 || fchmod(out, st.st_mode & 07777) != 0) e = ErrorFor(to, errno);
  }
  close(in);
  close(out);
  return e;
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
