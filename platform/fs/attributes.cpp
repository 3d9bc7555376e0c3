// Stored attributes: read-only is the owner write bit; hidden, system and
// archive live in the FAT attribute ioctls on FAT and in the user.DOSATTRIB
// extended attribute elsewhere. Reading, setting and carrying them over to a
// copy, and asking for them cheaply across a whole directory for the disk scan.
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace vu::fs {

namespace {

constexpr const char kDosAttrib[] = "user.DOSATTRIB";
constexpr unsigned kDosBits = kHidden | kSystem | kArchive;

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

// The hidden, system and archive bits stored for an open file, or 0.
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
  if (path.size() < PATH_MAX) return getxattr(path.c_str(), kDosAttrib, buf, size);
  // A path too long for the kernel (a deep walk): through the entry itself,
  // which is a file or a folder, never a device or a FIFO.
  int fd = openat(dfd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = fgetxattr(fd, kDosAttrib, buf, size);
  const int err = errno;
  close(fd);
  errno = err;
  return n;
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

}  // namespace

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
