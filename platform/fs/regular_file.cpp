#include "platform/fs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vu::fs {

int NotAFileOf(unsigned mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISFIFO(mode)) return kNotAFileFifo;
  if (S_ISSOCK(mode)) return kNotAFileSocket;
  if (S_ISDIR(mode)) return kNotAFileFolder;
  if (S_ISLNK(mode)) return kNotAFileLink;
  return kNotAFileDevice;
}

namespace {

// Why an open failed: what is there when the errno value only hints at it
// (a FIFO without a reader and a socket give ENXIO, a folder opened for
// writing EISDIR, a link refused by O_NOFOLLOW ELOOP).
int WhyRefused(int dirfd, const char* path, int flags, int err) {
  if (err != ENXIO && err != EISDIR && err != ELOOP && err != ETXTBSY) return err;
  struct stat st {};
  if (::fstatat(dirfd, path, &st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0) return err;
  const int kind = NotAFileOf(st.st_mode);
  return kind != 0 ? kind : err;
}

}  // namespace

bool IsNotAFile(int err) { return err >= kNotAFileFifo && err <= kNotAFileLink; }

int OpenRegularFileAt(int dirfd, const char* path, int flags, int& err, unsigned mode) {
  err = 0;
  // Looked at before it is opened, since opening some devices already does
  // something (a tape rewinds); looked at again after, as it may have been
  // swapped meanwhile.
  struct stat before {};
  const int r = ::fstatat(dirfd, path, &before, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0);
  if (r == 0 && (err = NotAFileOf(before.st_mode)) != 0) return -1;
  int fd = ::openat(dirfd, path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) {
    err = WhyRefused(dirfd, path, flags, errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else {
    err = NotAFileOf(st.st_mode);
  }
  if (err != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int OpenRegularFile(const std::string& path, int flags, int& err, unsigned mode) {
  return OpenRegularFileAt(AT_FDCWD, path.c_str(), flags, err, mode);
}

std::string OpenErrorText(const char* what, int err) {
  const char* kind = nullptr;
  switch (err) {
    case kNotAFileFifo: kind = "FIFO"; break;
    case kNotAFileSocket: kind = "ソケット"; break;
    case kNotAFileDevice: kind = "デバイス"; break;
    case kNotAFileFolder: kind = "フォルダ"; break;
    case kNotAFileLink: kind = "シンボリックリンク"; break;
    default: return std::string(what) + " (" + std::strerror(err) + ")";
  }
  return std::string("普通のファイルではありません (") + kind + ")";
}

}  // namespace vu::fs
