// Files written whole or not at all: a fresh temporary name beside the target,
// which never takes an existing name, an unnamed file that gets its name once
// whole (in a folder a walk may hold open), and ReplaceFileContents, which writes to a temporary name, flushes
// and renames over the target.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"
#include "platform/fs/path.h"

namespace vu::fs {

namespace {

// A fresh candidate for a temporary name beside `path` (".NAME.vu-XXXXXX").
std::string TemporaryName(const std::string& path) {
  std::string base = BaseName(path);
  // Keep the temporary name short: a long destination name must still leave
  // room for the suffix within NAME_MAX.
  if (base.size() > 200) base.resize(200);
  static std::atomic<unsigned> counter{0};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long v = static_cast<unsigned long>(getpid()) * 2654435761u ^
                    static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (counter.fetch_add(1) * 40503u);
  std::string suffix;
  for (int k = 0; k < 6; ++k, v /= 36) suffix.push_back(kChars[v % 36]);
  return JoinPath(Parent(path), "." + base + ".vu-" + suffix);
}

// /proc/self/fd, through which an unnamed file is given a name.
bool ProcFdsShown() {
  static const bool shown = access("/proc/self/fd", X_OK) == 0;
  return shown;
}

}  // namespace

int MakeTemporaryBeside(const std::string& path, std::string& tmp, unsigned mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = TemporaryName(path);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) close(fd_);
}

FolderRef OpenFolderAt(const FolderRef& in, const std::string& path) {
  AtPath at(in, path);
  int fd = openat(at.dir, at.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd < 0 ? nullptr : std::make_shared<const OpenFolder>(fd);
}

unsigned FoldersToHold() {
  struct rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 0;
  const rlim_t quarter = r.rlim_cur / 4;
  return static_cast<unsigned>(quarter < 128 ? quarter : 128);
}

int MakeUnnamedBeside(const std::string& path, const FolderRef& dir) {
  if (!ProcFdsShown()) {
    errno = EOPNOTSUPP;  // it could never be given a name
    return -1;
  }
  if (dir) return openat(dir->fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  return open(Parent(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

bool UnnamedFilesRefused(int err) {
  // EISDIR: a kernel that does not know O_TMPFILE; the others: a file system
  // that cannot make such a file.
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

int LinkUnnamed(int fd, const std::string& path, const FolderRef& dir) {
  AtPath at(dir, path);
  // The descriptor itself saves a lookup through /proc, but the kernel may
  // keep that to the privileged (ENOENT); once it has, /proc alone is used.
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", at.dir, at.name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return -1;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  int r = linkat(AT_FDCWD, proc, at.dir, at.name, AT_SYMLINK_FOLLOW);
  if (r == 0) by_descriptor.store(false, std::memory_order_relaxed);
  return r;
}

int LinkUnnamedBeside(int fd, const std::string& path, std::string& tmp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = TemporaryName(path);
    if (LinkUnnamed(fd, tmp) == 0) return 0;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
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

}  // namespace vu::fs
