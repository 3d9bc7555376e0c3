// The sliced copy of one regular file (FileCopy) and CopyFile, which runs it
// to the end. The data goes to a file without a name in the destination's
// folder (or, where the file system cannot make one and for a file that
// replaces another, to a temporary name there) and gets its name only once
// whole, with the source's mode, times and stored attributes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace vu::fs {

FsError FileCopy::Open(const std::string& from, const std::string& to, bool overwrite,
                       std::unique_ptr<FileCopy>& out, CopyRefusal* why, CopyStaging staging,
                       bool name_free, const CopyFolders& in) {
  out.reset();
  CopyRefusal refusal = CopyRefusal::None;
  auto refuse = [&](CopyRefusal r, FsError e) {
    refusal = r;
    if (why) *why = refusal;
    return e;
  };
  if (why) *why = CopyRefusal::None;
  // O_NONBLOCK keeps a named pipe from blocking the open; it is refused below.
  const AtPath source(in.from, from), target(in.to, to);
  int in_fd = openat(source.dir, source.name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in_fd < 0) return LastError(from);
  std::unique_ptr<FileCopy> c(new FileCopy);
  c->in_ = in_fd;
  c->to_folder_ = in.to;
  struct stat st;
  if (fstat(in_fd, &st) != 0 || !S_ISREG(st.st_mode))
    return refuse(CopyRefusal::NotAFile, FsError::PathFileAccess);
  // O_NONBLOCK stays: a regular file's reads ignore it.
  struct stat dst;
  if (name_free) {
    // Nothing to refuse: the folder is new.
  } else if (fstatat(target.dir, target.name, &dst, 0) == 0) {
    c->replaces_ = true;
    if (SameInode(st, dst)) return refuse(CopyRefusal::OntoItself, FsError::PathFileAccess);
    if (!overwrite) return refuse(CopyRefusal::Exists, FsError::FileExists);
    if (S_ISDIR(dst.st_mode)) return refuse(CopyRefusal::FolderTarget, FsError::PathFileAccess);
    if (!(dst.st_mode & S_IWUSR))
      return refuse(CopyRefusal::ReadOnlyTarget, FsError::PermissionDenied);
  } else if (!overwrite && fstatat(target.dir, target.name, &dst, AT_SYMLINK_NOFOLLOW) == 0) {
    return refuse(CopyRefusal::Exists, FsError::FileExists);  // a link that points nowhere
  }
  // A file that replaces another is renamed over it, so it needs a name
  // before; a new one waits unnamed, and a killed copy leaves nothing.
  if (!c->replaces_ && staging == CopyStaging::Unnamed) {
    c->out_ = MakeUnnamedBeside(to, in.to);
    if (c->out_ >= 0)
      c->unnamed_ = true;
    else if (!UnnamedFilesRefused(errno))
      return LastError(to);
  }
  if (c->out_ < 0) {
    c->out_ = MakeTemporaryBeside(to, c->tmp_);
    if (c->out_ < 0) {
      c->tmp_.clear();
      return LastError(to);
    }
  }
  c->to_ = to;
  c->overwrite_ = overwrite && !name_free;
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
    size_t asked = want;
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
      asked = want < (1u << 17) ? want : (1u << 17);
      n = read(in_, buf.get(), asked);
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
    // A short count that brings the copy to the size the file had when it
    // was opened is its end: asking again only to hear so costs a call per
    // file. A file that claims no size (as /proc's do) is read to the end.
    if (static_cast<size_t>(n) < asked && size_ > 0 && copied_ >= size_) {
      done = true;
      return FsError::None;
    }
    left = static_cast<std::uint64_t>(n) < left ? left - static_cast<std::uint64_t>(n) : 0;
  }
  return FsError::None;
}

FsError FileCopy::SetAttributes() {
  if (out_ < 0) return FsError::Other;
  CarryStoredBits(in_, device_, out_);
  if (fchmod(out_, mode_ & 0777) != 0 || futimens(out_, times_) != 0) return ErrorFor(to_, errno);
  return FsError::None;
}

FsError FileCopy::CloseBoth() {
  int fd = out_;
  out_ = -1;
  if (close(fd) != 0) return ErrorFor(to_, errno);
  close(in_);
  in_ = -1;
  return FsError::None;
}

FsError FileCopy::NameUnnamed(bool aside) {
  if (!aside) {
    if (LinkUnnamed(out_, to_, to_folder_) == 0) return FsError::None;
    // Something took the name since the copy was opened: it is replaced,
    // as a rename over it would.
    if (errno != EEXIST || !overwrite_) return ErrorFor(to_, errno);
  }
  if (LinkUnnamedBeside(out_, to_, tmp_) != 0) {
    tmp_.clear();
    return ErrorFor(to_, errno);
  }
  if (aside) return FsError::None;
  if (rename(tmp_.c_str(), to_.c_str()) != 0) return ErrorFor(to_, errno);
  tmp_.clear();
  return FsError::None;
}

FsError FileCopy::FinishAside(std::string& tmp) {
  if (FsError e = SetAttributes(); e != FsError::None) return e;
  if (unnamed_) {
    if (FsError e = NameUnnamed(/*aside=*/true); e != FsError::None) return e;
  }
  if (FsError e = CloseBoth(); e != FsError::None) return e;
  tmp = std::move(tmp_);
  tmp_.clear();
  return FsError::None;
}

FsError FileCopy::Finish() {
  if (FsError e = SetAttributes(); e != FsError::None) return e;
  if (unnamed_) {
    if (FsError e = NameUnnamed(/*aside=*/false); e != FsError::None) return e;
    if (FsError e = CloseBoth(); e != FsError::None) {
      unlink(to_.c_str());  // a write that failed at the close: not a whole copy
      return e;
    }
    return FsError::None;
  }
  if (FsError e = CloseBoth(); e != FsError::None) return e;
  int r = overwrite_ ? rename(tmp_.c_str(), to_.c_str()) : RenameNoReplace(tmp_, to_);
  if (r != 0) return ErrorFor(to_, errno);
  tmp_.clear();
  return FsError::None;
}

FsError CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  std::unique_ptr<FileCopy> copy;
  if (FsError e = FileCopy::Open(from, to, overwrite, copy); e != FsError::None) return e;
  for (bool done = false; !done;)
    if (FsError e = copy->Step(std::uint64_t{1} << 30, done); e != FsError::None) return e;
  return copy->Finish();
}

}  // namespace vu::fs
