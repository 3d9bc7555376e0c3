/*
 * Builds the new archive in a temporary file and renames it over the old one. AddToArchive first
 * notes the place and key of each old member, then lets Collector turn the names into entries,
 * which are converted to code page 932 and reduced to one per key. The old members are then gone
 * through in order, each copied or replaced by its entry, and the remaining entries follow.
 * Everything passes through one Output, whose offset lets WriteFile put down a provisional header
 * and correct it once the data is written. Files that PackAhead has ready skip that step.
 */
#include "unlha/add.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/cp932.h"
#include "unlha/archive_file.h"
#include "unlha/crc16.h"
#include "unlha/header_writer.h"
#include "unlha/lh5_encoder.h"
#include "unlha/pack_ahead.h"
#include "unlha/unlha.h"

namespace vu::unlha {
namespace {

// The two paths are kept apart because the conversion can lose characters, and the file must still
// be opened by its real name.
struct Entry {
  std::string fs_path;               // UTF-8, as the file system knows it
  std::vector<std::string> stored;   // code page 932 components
  bool directory = false;
};

// The NUL after each component keeps the boundaries: {"a", "bc"} and {"ab", "c"} would otherwise
// give the same key.
std::string Key(const std::vector<std::string>& parts) {
  std::string k;
  for (const auto& p : parts) {
    k += p;
    k += '\0';
  }
  return k;
}

// Empty and "." parts are dropped, so "./a//b/" gives {"a", "b"} and an empty string gives no
// parts. ".." is kept for the caller to find.
std::vector<std::string> SplitSlash(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
    start = end + 1;
  }
  return out;
}

// Compares device and inode, following links, so two spellings of one path count as the same file.
// If either cannot be examined, only equal paths do.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return a == b;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

// A directory that cannot be opened sets the error but does not stop the walk over its siblings,
// so the caller must check error() once all names are collected.
class Collector {
 public:
  explicit Collector(std::vector<FileId> skip) : skip_(std::move(skip)) {}

  // `stored` in UTF-8 here; converted once collected.
  void Walk(const std::string& dir, const std::vector<std::string>& stored) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) { error_ = kErrorFileOpen; return; }
    // The names are read completely and the directory closed before descending, so a deep tree
    // does not hold a descriptor open per level. Sorting makes the order independent of the file
    // system.
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      std::string path = dir + "/" + n;
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;  // vanished meanwhile
      bool link = S_ISLNK(st.st_mode);
      if (link && ::stat(path.c_str(), &st) != 0) continue;  // dangling link
      // For a link, st describes the target by now, so a link to the archive is skipped as well.
      if (Skipped(st)) continue;
      std::vector<std::string> child = stored;
      child.push_back(n);
      // Anything that is neither a directory nor a regular file is passed over silently here,
      // whereas naming it directly makes AddToArchive fail.
      if (S_ISDIR(st.st_mode)) {
        if (link) continue;
        entries_.push_back({path, child, true});
        Walk(path, child);
      } else if (S_ISREG(st.st_mode)) {
        entries_.push_back({path, child, false});
      }
    }
  }

  bool Skipped(const struct stat& st) const {
    FileId id{st.st_dev, st.st_ino};
    return std::find(skip_.begin(), skip_.end(), id) != skip_.end();
  }

  std::vector<Entry>& entries() { return entries_; }
  int error() const { return error_; }
  void set_error(int e) { if (error_ == kOk) error_ = e; }

 private:
  std::vector<FileId> skip_;
  std::vector<Entry> entries_;
  int error_ = kOk;
};

// Buffered writing of the new archive, with patching of headers already
// written and cutting back after a member that did not compress.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buf_.reserve(kSize); }

  // A block of kSize or more bypasses the buffer. The order stays right because the flush before
  // it has emptied the buffer, unless it was empty already.
  bool Write(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (buf_.size() + n > kSize && !Flush()) return false;
    if (n >= kSize) return Raw(p, n);
    buf_.insert(buf_.end(), p, p + n);
    return true;
  }
  // The logical end of the output, counting bytes still in the buffer.
  uint64_t Offset() const { return flushed_ + buf_.size(); }
  bool Flush() {
    if (buf_.empty()) return true;
    bool ok = Raw(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }
  // The flush comes first because the bytes to patch may still be in the buffer. pwrite leaves the
  // file position alone, so later writes still append.
  bool PatchAt(uint64_t at, const std::string& bytes) {
    if (!Flush()) return false;
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n != static_cast<ssize_t>(bytes.size())) return Fail();
    return true;
  }
  // `at` must not lie beyond Offset(). With 262144 bytes flushed and 1000 buffered, cutting to
  // 262200 just keeps 56 in the buffer. A cut below the flushed part drops the buffer and shortens
  // the file, and the position is moved back because ftruncate does not do that.
  bool TruncateTo(uint64_t at) {
    if (at >= flushed_) {
      buf_.resize(static_cast<size_t>(at - flushed_));
      return true;
    }
    buf_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(at)) != 0 || ::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return Fail();
    flushed_ = at;
    return true;
  }
  int error() const { return error_; }

 private:
  static constexpr size_t kSize = 1 << 18;

  bool Raw(const uint8_t* p, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return Fail();
      }
      p += w;
      n -= static_cast<size_t>(w);
      flushed_ += static_cast<uint64_t>(w);
    }
    return true;
  }
  bool Fail() {
    // The first error is kept, so a later failure does not hide the cause.
    if (error_ == kOk) error_ = errno == ENOSPC ? kErrorDiskSpace : kErrorWrite;
    return false;
  }

  int fd_;
  uint64_t flushed_ = 0;
  std::vector<uint8_t> buf_;
  int error_ = kOk;
};

// May return fewer bytes than asked, 0 at the end and a negative value on failure; only an
// interrupted call is repeated.
long long ReadSome(int fd, uint8_t* p, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

// The whole path goes into the directory part and the file name stays unset.
int WriteDirectory(Output& out, const Entry& e, const struct stat& st) {
  NewHeader h;
  h.directories = e.stored;
  h.method = "-lhd-";
  h.mtime = static_cast<uint32_t>(st.st_mtime);
  h.attributes = 0x10;
  std::string bytes = BuildLevel2Header(h);
  if (bytes.empty()) return kErrorPathTooLong;
  return out.Write(bytes.data(), bytes.size()) ? kOk : out.error();
}

// Needs at least one stored component. Walk appends one for every file, and AddToArchive refuses a
// named file that has none.
NewHeader FileHeader(const Entry& e, const struct stat& st) {
  NewHeader h;
  h.directories.assign(e.stored.begin(), e.stored.end() - 1);
  h.filename = e.stored.back();
  h.mtime = static_cast<uint32_t>(st.st_mtime);
  // A file its owner may write gets 0x20, any other 0x21.
  h.attributes = static_cast<uint8_t>(0x20 | ((st.st_mode & S_IWUSR) ? 0 : 0x01));
  return h;
}

// A file a worker has packed already: its header is known before its data.
int WritePacked(Output& out, const Entry& e, const PackedFile& packed) {
  NewHeader h = FileHeader(e, packed.st);
  if (packed.stored) h.method = "-lh0-";
  h.packed_size = static_cast<uint32_t>(packed.bytes.size());
  h.original_size = static_cast<uint32_t>(packed.original);
  h.crc = packed.crc;
  std::string header = BuildLevel2Header(h);
  if (header.empty()) return kErrorPathTooLong;
  if (!out.Write(header.data(), header.size()) || !out.Write(packed.bytes.data(), packed.bytes.size())) return out.error();
  return kOk;
}

int WriteFile(Output& out, const Entry& e, PackAhead& ahead, size_t index) {
  PackedFile packed;
  // `index` is the entry's position in the list PackAhead was given. When Take has nothing to hand
  // over, the file is packed right here.
  if (ahead.Take(index, packed)) return WritePacked(out, e, packed);
  int fd = OpenSourceFile(e.fs_path);
  if (fd < 0) return kErrorFileOpen;
  struct FdCloser { int fd; ~FdCloser() { ::close(fd); } } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kErrorFileOpen;
  // The header's size fields have 32 bits. The limit is checked again on the bytes really read,
  // since the file may grow after this.
  if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) return kErrorMemory;

  NewHeader h = FileHeader(e, st);
  // Sizes and checksum are not known yet; this header holds the place until the final one is
  // patched over it.
  std::string header = BuildLevel2Header(h);
  if (header.empty()) return kErrorPathTooLong;
  uint64_t header_at = out.Offset();
  if (!out.Write(header.data(), header.size())) return out.error();
  uint64_t data_at = out.Offset();

  bool store = st.st_size == 0;
  uint64_t original = 0;
  uint16_t crc = 0;
  if (!store) {
    bool read_failed = false;
    Lh5Result res;
    bool ok = Lh5Encode(
        [&](uint8_t* p, size_t n) {
          long long r = ReadSome(fd, p, n);
          if (r < 0) read_failed = true;
          return r;
        },
        [&](const uint8_t* p, size_t n) { return out.Write(p, n); },
        static_cast<uint64_t>(st.st_size), res);
    // Tested before `ok`, so that a source that cannot be read is not reported as a write error.
    if (read_failed) return kErrorFileOpen;
    if (!ok) return out.error() != kOk ? out.error() : kErrorWrite;
    if (res.bytes_in > 0xFFFFFFFFull) return kErrorMemory;
    // Equal size counts as no gain: 100 bytes packed to 100 are stored, packed to 99 they stay
    // compressed.
    if (res.gave_up || res.bytes_out >= res.bytes_in) {
      store = true;
    } else {
      h.packed_size = static_cast<uint32_t>(res.bytes_out);
      original = res.bytes_in;
      crc = res.crc;
    }
  }
  if (store) {
    // Compression does not pay: the bytes themselves, as -lh0-.
    if (!out.TruncateTo(data_at) || ::lseek(fd, 0, SEEK_SET) < 0) return out.error() != kOk ? out.error() : kErrorFileOpen;
    std::vector<uint8_t> buf(1 << 16);
    for (;;) {
      long long n = ReadSome(fd, buf.data(), buf.size());
      if (n < 0) return kErrorFileOpen;
      if (n == 0) break;
      // Both crc and original still start at zero here, because only the compressed branch assigns
      // them; they cover this second reading alone.
      crc = Crc16(crc, buf.data(), static_cast<size_t>(n));
      original += static_cast<uint64_t>(n);
      if (!out.Write(buf.data(), static_cast<size_t>(n))) return out.error();
    }
    if (original > 0xFFFFFFFFull) return kErrorMemory;
    h.method = "-lh0-";
    h.packed_size = static_cast<uint32_t>(original);
  }
  h.original_size = static_cast<uint32_t>(original);
  h.crc = crc;
  // Must come out exactly as long as the provisional header, or it would run into the data or
  // leave old bytes behind. The names and the time in h are unchanged since then.
  std::string final_header = BuildLevel2Header(h);
  if (!out.PatchAt(header_at, final_header)) return out.error();
  return kOk;
}

int WriteEntry(Output& out, const Entry& e, PackAhead& ahead, size_t index) {
  if (!e.directory) return WriteFile(out, e, ahead, index);
  struct stat st;
  if (::stat(e.fs_path.c_str(), &st) != 0) return kErrorFileOpen;
  return WriteDirectory(out, e, st);
}

// The file lies in the archive's own directory because rename cannot cross file systems. O_EXCL
// keeps an existing file from being opened, and only a name already taken is tried again, up to
// 100 times. On failure fd is -1 and the path empty.
std::string TempPathBeside(const std::string& archive, int& fd) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  size_t slash = archive.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : archive.substr(0, slash + 1);
  for (int tries = 0; tries < 100; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, ".unlha-%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    std::string path = dir + name;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return path;
    if (errno != EEXIST) break;
  }
  fd = -1;
  return {};
}

}  // namespace

int AddToArchive(const std::string& archive, const std::string& base_in,
                 const std::vector<std::string>& names) {
  if (archive.empty() || archive.back() == '/') return kErrorNoArchiveName;
  // Nothing to add: refused before the archive is touched, so that a call
  // that would do nothing does not report success.
  if (names.empty()) return kErrorCommand;
  std::string base = base_in;
  if (base.empty()) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return kErrorFileOpen;
    base = cwd;
  }
  // The final slash makes the prefix test below stop at a component: base "/w/a" must not match
  // "/w/ab".
  if (base.back() != '/') base += '/';

  // The archive as it is now, read whole before anything is written.
  struct Old {
    uint64_t offset, length;
    std::string key;
  };
  std::vector<Old> old;
  std::unique_ptr<ByteSource> src;
  struct stat ast;
  bool exists = ::stat(archive.c_str(), &ast) == 0;
  // Only a missing archive may be created anew; any other failure could hide an existing one that
  // the rename would replace.
  if (!exists && errno != ENOENT) return kErrorArchiveOpen;
  if (exists) {
    int r = OpenArchive(archive, src);
    if (r != kOk) return r;
    r = ForEachMember(*src, [&](const MemberHeader& h) {
      // The length spans header and packed data, so a kept member can be copied without decoding
      // it.
      old.push_back({h.offset, h.header_size + h.packed_size, Key(h.path)});
      return kOk;
    });
    if (r != kOk) return r;
  }

  int tmp_fd = -1;
  std::string tmp = TempPathBeside(archive, tmp_fd);
  if (tmp_fd < 0) return kErrorTempFile;
  // Every return below closes the temporary file and, until `keep` is set, removes it.
  struct Cleanup {
    std::string path;
    int fd;
    bool keep = false;
    ~Cleanup() {
      if (fd >= 0) ::close(fd);
      if (!keep) ::unlink(path.c_str());
    }
  } cleanup{tmp, tmp_fd};
  // The rename puts a new file in the archive's place, so the old permissions are carried over.
  if (exists) ::fchmod(tmp_fd, ast.st_mode & 07777);

  // What to add; the archive and its temporary file are never taken in.
  std::vector<FileId> skip;
  struct stat tst;
  if (::fstat(tmp_fd, &tst) == 0) skip.push_back({tst.st_dev, tst.st_ino});
  if (exists) skip.push_back({ast.st_dev, ast.st_ino});
  Collector collect(skip);
  for (const auto& name : names) {
    std::string full = !name.empty() && name[0] == '/' ? name : base + name;
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    struct stat st;
    if (name.empty() || ::stat(full.c_str(), &st) != 0) return kErrorFileOpen;
    if (collect.Skipped(st)) continue;
    std::vector<std::string> stored;
    // With base "/w/", "/w/d/a.txt" is stored as d and a.txt, "/other/b.txt" as b.txt alone. A
    // path that leaves the base through "..", such as "/w/../x/b.txt", also falls back to its last
    // component.
    if (full.compare(0, base.size(), base) == 0) stored = SplitSlash(full.substr(base.size()));
    else if ((full + "/") == base) stored = {};
    else stored = {full.substr(full.rfind('/') + 1)};
    if (std::find(stored.begin(), stored.end(), "..") != stored.end()) stored = {full.substr(full.rfind('/') + 1)};
    if (S_ISDIR(st.st_mode)) {
      // The base directory itself has no stored path, so only its contents are added.
      if (!stored.empty()) collect.entries().push_back({full, stored, true});
      collect.Walk(full, stored);
    } else if (S_ISREG(st.st_mode)) {
      if (stored.empty()) return kErrorFileOpen;
      collect.entries().push_back({full, stored, false});
    } else {
      return kErrorFileOpen;
    }
  }
  if (collect.error() != kOk) return collect.error();

  // Each path once; the first naming wins. A file named twice is stored
  // once; another file under a name already taken is left out and reported.
  std::vector<Entry> entries;
  std::map<std::string, size_t> by_key;
  int collision = kOk;
  for (auto& e : collect.entries()) {
    // Converted before the key is made, so names that differ only in characters the code page
    // lacks meet here as duplicates.
    for (auto& part : e.stored) part = text::Cp932FromUtf8(part);
    std::string k = Key(e.stored);
    if (auto it = by_key.find(k); it != by_key.end()) {
      if (!SameFile(entries[it->second].fs_path, e.fs_path)) collision = kErrorDuplicateName;
      continue;
    }
    by_key[k] = entries.size();
    entries.push_back(std::move(e));
  }
  std::vector<bool> done(entries.size(), false);

  // Kept parallel to `entries` so that one index serves both. A directory's slot stays empty, and
  // WriteEntry does not ask PackAhead for it.
  std::vector<std::string> small_files(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].directory) small_files[i] = entries[i].fs_path;
  PackAhead ahead(std::move(small_files));
  Output out(tmp_fd);
  std::vector<uint8_t> copy(1 << 16);
  for (const Old& m : old) {
    auto it = by_key.find(m.key);
    if (it != by_key.end()) {
      // An old archive may hold the same path more than once: the first is replaced, later ones
      // are dropped.
      if (done[it->second]) continue;
      int r = WriteEntry(out, entries[it->second], ahead, it->second);
      if (r != kOk) return r;
      done[it->second] = true;
      continue;
    }
    for (uint64_t at = 0; at < m.length;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(copy.size(), m.length - at));
      // A short read means the archive ends before the length its header gave, so the copy would
      // be incomplete.
      if (src->ReadAt(m.offset + at, copy.data(), n) != static_cast<long long>(n)) return kErrorArchiveRead;
      if (!out.Write(copy.data(), n)) return out.error();
      at += n;
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (done[i]) continue;
    int r = WriteEntry(out, entries[i], ahead, i);
    if (r != kOk) return r;
  }
  // A zero byte where the next header would begin marks the end of the archive.
  uint8_t end = 0;
  if (!out.Write(&end, 1) || !out.Flush()) return out.error();
  // The data must reach the disk before the rename, or a crash could leave the archive's name on
  // an incomplete file.
  if (::fsync(tmp_fd) != 0) return errno == ENOSPC ? kErrorDiskSpace : kErrorWrite;
  if (::rename(tmp.c_str(), archive.c_str()) != 0) return kErrorTempFile;
  cleanup.keep = true;
  return collision;
}

}  // namespace vu::unlha
