#include "unlha/extract.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/like.h"
#include "unlha/archive_file.h"
#include "unlha/member_decoder.h"
#include "unlha/unlha.h"

namespace vu::unlha {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept { std::swap(fd_, o.fd_); return *this; }
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// `path` has no leading separators left (SplitStoredPath drops them), so a
// rooted name lands below the destination as the other archivers put it.
bool IsUnsafePath(const std::vector<std::string>& path) {
  if (path.empty()) return true;
  const std::string& first = path[0];
  if (first.size() >= 2 && first[1] == ':' && std::isalpha(static_cast<unsigned char>(first[0]))) return true;
  for (const auto& c : path)
    if (c == ".." || c.find('\0') != std::string::npos) return true;
  return false;
}

// A link target may climb up with leading ".." as far as the link's own
// directory is deep, then only go down; a ".." further on could climb out
// through another link.
bool IsUnsafeTarget(const std::vector<std::string>& target, bool absolute, size_t depth) {
  if (absolute || target.empty()) return true;
  size_t i = 0;
  while (i < target.size() && target[i] == "..") ++i;
  if (i > depth) return true;
  for (; i < target.size(); ++i)
    if (target[i] == ".." || target[i].find('\0') != std::string::npos) return true;
  return false;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Opens the directory `parts[0..count)` below `root`, creating what is
// missing when `create`, never following a link.
int OpenDirs(int root, const std::vector<std::string>& parts, size_t count, bool create, Fd& out) {
  Fd cur(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!cur.ok()) return kErrorMakeDirectory;
  for (size_t i = 0; i < count; ++i) {
    if (create && ::mkdirat(cur.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
      return errno == ENOSPC ? kErrorDiskSpace : errno == ENAMETOOLONG ? kErrorPathTooLong : kErrorMakeDirectory;
    Fd next(::openat(cur.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return errno == ENAMETOOLONG ? kErrorPathTooLong : kErrorMakeDirectory;
    cur = std::move(next);
  }
  out = std::move(cur);
  return kOk;
}

std::string TempName() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kHex[] = "0123456789abcdef";
  std::string s = ".unlha-";
  uint64_t v = rng();
  for (int i = 0; i < 12; ++i) s += kHex[(v >> (4 * i)) & 15];
  return s;
}

// A member's stored path, one UTF-8 name a component.
std::vector<std::string> PartsOf(const MemberHeader& h) {
  std::vector<std::string> parts;
  for (const auto& c : h.path) parts.push_back(NameToUtf8(c));
  return parts;
}

// A member's path as its errors name it.
std::string MemberPath(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& p : parts) path += (path.empty() ? "" : "/") + p;
  return path;
}

// The code for a failed write of a member's name: a name longer than the
// file system takes is told apart from the other failures.
int WriteError(int err) { return err == ENAMETOOLONG ? kErrorPathTooLong : err == ENOSPC ? kErrorDiskSpace : kErrorWrite; }

int WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC ? kErrorDiskSpace : kErrorWrite;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return kOk;
}

class Extractor {
 public:
  Extractor(ByteSource& src, int root, const std::vector<std::string>& patterns)
      : src_(src), root_(root), patterns_(patterns), matched_(patterns.size(), false) {}

  int Member(const MemberHeader& h) {
    const std::vector<std::string> parts = PartsOf(h);
    member_ = MemberPath(parts);
    if (!parts.empty() && !Wanted(parts)) return kOk;
    if (IsUnsafePath(h.path)) return Note(kErrorFileOpen);
    if (h.is_directory) return Directory(h, parts);
    if (h.is_symlink) return Link(h, parts);
    return File(h, parts);
  }

  // Directory times last: making their contents changed them.
  void FinishDirectories() {
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) {
      Fd fd;
      if (OpenDirs(root_, it->first, it->first.size(), false, fd) != kOk) continue;
      struct timespec ts[2] = {{it->second, 0}, {it->second, 0}};
      ::futimens(fd.get(), ts);
    }
  }

  int first_error() const { return first_error_; }
  const std::vector<MemberError>& errors() const { return errors_; }

  std::vector<std::string> Unmatched() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < patterns_.size(); ++i)
      if (!matched_[i]) out.push_back(patterns_[i]);
    return out;
  }

 private:
  int Note(int code) {
    if (first_error_ == kOk) first_error_ = code;
    errors_.push_back({member_, code});
    return kOk;  // go on with the next member
  }

  // Marks every pattern the member matches, so that each one that matches
  // nothing can be reported at the end.
  bool Wanted(const std::vector<std::string>& parts) {
    if (patterns_.empty()) return true;
    std::string last = UpperAscii(parts.back()), path = UpperAscii(MemberPath(parts));
    bool wanted = false;
    for (size_t i = 0; i < patterns_.size(); ++i) {
      std::string up = UpperAscii(patterns_[i]);
      if (Like(path, up) == LikeResult::Match || Like(last, up) == LikeResult::Match) {
        matched_[i] = true;
        wanted = true;
      }
    }
    return wanted;
  }

  int Directory(const MemberHeader& h, const std::vector<std::string>& parts) {
    Fd fd;
    int r = OpenDirs(root_, parts, parts.size(), true, fd);
    if (r != kOk) return Note(r);
    dirs_.push_back({parts, h.mtime});
    return kOk;
  }

  int Link(const MemberHeader& h, const std::vector<std::string>& parts) {
    if (IsUnsafeTarget(h.link_target, h.link_absolute, parts.size() - 1)) return Note(kErrorFileOpen);
    std::string target;
    for (const auto& c : h.link_target) target += (target.empty() ? "" : "/") + NameToUtf8(c);
    Fd dir;
    int r = OpenDirs(root_, parts, parts.size() - 1, true, dir);
    if (r != kOk) return Note(r);
    std::string tmp = TempName();
    if (::symlinkat(target.c_str(), dir.get(), tmp.c_str()) != 0) return Note(WriteError(errno));
    if (::renameat(dir.get(), tmp.c_str(), dir.get(), parts.back().c_str()) != 0) {
      const int code = WriteError(errno);
      ::unlinkat(dir.get(), tmp.c_str(), 0);
      return Note(code);
    }
    return kOk;
  }

  int File(const MemberHeader& h, const std::vector<std::string>& parts) {
    Fd dir;
    int r = OpenDirs(root_, parts, parts.size() - 1, true, dir);
    if (r != kOk) return Note(r);
    // A read-only file already there is kept: read-only is the owner's
    // write bit, which the rename below would pass over.
    struct stat there;
    if (::fstatat(dir.get(), parts.back().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(there.st_mode) && !(there.st_mode & S_IWUSR))
      return Note(kErrorReadOnly);
    std::string tmp;
    Fd out;
    for (int tries = 0; tries < 100 && !out.ok(); ++tries) {
      tmp = TempName();
      out = Fd(::openat(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!out.ok() && errno != EEXIST) break;
    }
    if (!out.ok()) return Note(errno == ENOSPC ? kErrorDiskSpace : kErrorFileOpen);
    int write_error = kOk;
    r = DecodeMember(src_, h, [&](const uint8_t* p, size_t n) {
      write_error = WriteAll(out.get(), p, n);
      return write_error == kOk;
    });
    if (r == kErrorWrite && write_error != kOk) r = write_error;
    if (r == kOk) r = Finish(h, out.get());
    if (::close(out.release()) != 0 && r == kOk) r = kErrorWrite;
    if (r == kOk && ::renameat(dir.get(), tmp.c_str(), dir.get(), parts.back().c_str()) != 0) r = WriteError(errno);
    if (r != kOk) {
      ::unlinkat(dir.get(), tmp.c_str(), 0);
      return Note(r);
    }
    return kOk;
  }

  // Mode and time of a written file.
  static int Finish(const MemberHeader& h, int fd) {
    if (h.has_unix_mode) ::fchmod(fd, h.unix_mode & 0755);
    if (h.dos_attributes & 0x01) {
      struct stat st;
      if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & 07555);
    }
    struct timespec ts[2] = {{h.mtime, 0}, {h.mtime, 0}};
    ::futimens(fd, ts);
    return kOk;
  }

  ByteSource& src_;
  int root_;
  const std::vector<std::string>& patterns_;
  std::vector<bool> matched_;
  std::string member_;  // the member at hand, for its errors
  std::vector<MemberError> errors_;
  int first_error_ = kOk;
  std::vector<std::pair<std::vector<std::string>, int64_t>> dirs_;
};

}  // namespace

int ExtractArchive(ByteSource& src, const std::string& destination,
                   const std::vector<std::string>& patterns, std::vector<std::string>* unmatched,
                   std::vector<MemberError>* errors) {
  if (unmatched) unmatched->clear();
  if (errors) errors->clear();
  Fd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.ok()) return kErrorMakeDirectory;
  Extractor x(src, root.get(), patterns);
  int r = ForEachMember(src, [&](const MemberHeader& h) { return x.Member(h); });
  x.FinishDirectories();
  if (errors) *errors = x.errors();
  if (r != kOk) return r;  // the walk ended early: a later member might have matched
  std::vector<std::string> missed = x.Unmatched();
  if (unmatched) *unmatched = missed;
  if (x.first_error() != kOk) return x.first_error();
  return missed.empty() ? kOk : kErrorFileOpen;
}

int TestArchive(ByteSource& src, std::vector<MemberError>* errors) {
  if (errors) errors->clear();
  int first = kOk;
  int r = ForEachMember(src, [&](const MemberHeader& h) {
    if (h.is_directory || h.is_symlink) return kOk;
    int e = DecodeMember(src, h, [](const uint8_t*, size_t) { return true; });
    if (e != kOk && first == kOk) first = e;
    if (e != kOk && errors) errors->push_back({MemberPath(PartsOf(h)), e});
    return kOk;
  });
  return r != kOk ? r : first;
}

}  // namespace vu::unlha
