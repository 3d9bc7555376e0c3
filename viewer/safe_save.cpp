#include "viewer/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/fs/path.h"

namespace vu::viewer {

ssize_t SaveIo::Write(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }

int SaveIo::Run(SaveStep, const std::function<int()>& run) { return run(); }

SaveIo& RealSaveIo() {
  static SaveIo io;
  return io;
}

namespace {

int Errno(int result) { return result == 0 ? 0 : errno; }

// The name list of the file's extended attributes; empty where the file
// system keeps none.
int XattrNames(const std::string& path, std::vector<char>& names) {
  for (;;) {
    ssize_t n = listxattr(path.c_str(), nullptr, 0);
    if (n < 0) return errno == ENOTSUP ? 0 : errno;
    names.resize(static_cast<std::size_t>(n));
    if (n == 0) return 0;
    ssize_t got = listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;  // grown in between: ask again
  }
}

int CopyXattrs(const std::string& from, int to_fd) {
  std::vector<char> names;
  if (int err = XattrNames(from, names)) return err;
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    ssize_t n = getxattr(from.c_str(), name, nullptr, 0);
    if (n < 0) return errno;
    value.resize(static_cast<std::size_t>(n));
    n = getxattr(from.c_str(), name, value.data(), value.size());
    if (n < 0) return errno;
    if (fsetxattr(to_fd, name, value.data(), static_cast<std::size_t>(n), 0) != 0) return errno;
  }
  return 0;
}

// The file a save replaces: `path`, or the file a link at `path` leads to.
// `exists` false for a plain name with nothing there yet.
fs::FsError ResolveTarget(const std::string& path, std::string& target, struct stat& st, bool& exists) {
  target = path;
  exists = false;
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return fs::FsError::None;
    return fs::FromErrno(errno);
  }
  if (S_ISLNK(link.st_mode)) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    if (!real) return fs::FromErrno(errno);  // a link pointing nowhere is not made a file
    target = real.get();
  }
  if (stat(target.c_str(), &st) != 0) return fs::FromErrno(errno);
  exists = true;
  if (!S_ISREG(st.st_mode)) return fs::FsError::PathFileAccess;
  if (st.st_nlink > 1) return fs::FsError::PathFileAccess;
  if (!(st.st_mode & S_IWUSR)) return fs::FsError::PermissionDenied;
  if (access(target.c_str(), W_OK) != 0) return fs::FromErrno(errno);
  return fs::FsError::None;
}

}  // namespace

fs::FsError SaveFile(const std::string& path, std::string_view bytes, SaveIo& io) {
  std::string target;
  struct stat st {};
  bool exists = false;
  if (fs::FsError e = ResolveTarget(path, target, st, exists); e != fs::FsError::None) return e;

  std::string tmp;
  int fd = -1;
  int err = io.Run(SaveStep::CreateTemp, [&] {
    fd = fs::MakeTemporaryBeside(target, tmp, 0600);
    return fd < 0 ? errno : 0;
  });
  if (err != 0) {
    if (fd >= 0) {
      close(fd);
      unlink(tmp.c_str());
    }
    return fs::FromErrno(err);
  }
  err = io.Run(SaveStep::Write, [&] {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t w = io.Write(fd, bytes.data() + done, bytes.size() - done);
      if (w > 0) {
        done += static_cast<std::size_t>(w);
      } else if (w == 0) {
        return ENOSPC;
      } else if (errno != EINTR) {
        return errno;
      }
    }
    return 0;
  });
  if (exists) {
    if (err == 0) err = io.Run(SaveStep::CarryOwner, [&] { return Errno(fchown(fd, st.st_uid, st.st_gid)); });
    if (err == 0) err = io.Run(SaveStep::CarryXattrs, [&] { return CopyXattrs(target, fd); });
    // After the owner: a change of owner clears the set-id bits.
    if (err == 0) err = io.Run(SaveStep::CarryMode, [&] { return Errno(fchmod(fd, st.st_mode & 07777)); });
  } else if (err == 0) {
    const mode_t mask = umask(0);
    umask(mask);
    err = io.Run(SaveStep::CarryMode, [&] { return Errno(fchmod(fd, 0666 & ~mask)); });
  }
  if (err == 0) err = io.Run(SaveStep::Flush, [&] { return Errno(fsync(fd)); });
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = io.Run(SaveStep::Rename, [&] { return Errno(rename(tmp.c_str(), target.c_str())); });
  if (err != 0) {
    unlink(tmp.c_str());
    return fs::FromErrno(err);
  }
  // The new bytes are in place: a folder that cannot be flushed does not
  // make the save a failure (the window would keep a text that is saved).
  io.Run(SaveStep::FlushFolder, [&] {
    int dfd = open(ParentPath(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno;
    int r = Errno(fsync(dfd));
    close(dfd);
    return r;
  });
  return fs::FsError::None;
}

}  // namespace vu::viewer
