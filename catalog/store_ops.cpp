/*
 * Wraps the system calls that change files and folders, so that each operation returns 0 or an
 * errno value. Each passes through Enter and Leave, which share one process-wide plan and count
 * and can make an operation fail, or end the process, at a chosen point. File writers sync the
 * contents before they report success; the names in a folder are synced separately, by SyncDir.
 */
#include "catalog/store_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>

namespace vu::catalog::ops {
namespace {

FaultPlan g_plan;
long g_done = 0;
bool g_fired = false;

// Called before each operation: 0 to go on, or the error to return.
int Enter() {
  // With `after` 2 the first two operations run, and the third returns the planned error without
  // touching the disk. Refused operations are not counted, so later ones fail too until the plan
  // is replaced. A negative `after` turns this off.
  if (g_plan.after >= 0 && g_plan.mode == FaultPlan::Mode::Fail && g_done >= g_plan.after) {
    g_fired = true;
    return g_plan.err;
  }
  return 0;
}

// Called after each operation that happened.
int Leave(int result) {
  ++g_done;
  // _exit runs no destructors and flushes no buffers, so the disk stays as the last operation left
  // it, much as after a crash. Operations that failed in the system count here as well.
  if (g_plan.after > 0 && g_plan.mode == FaultPlan::Mode::Exit && g_done == g_plan.after) _exit(kFaultExitCode);
  return result;
}

int Errno(int r) { return r == 0 ? 0 : errno; }

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // A write of nothing would leave `bytes` as it was and loop forever, so it ends as an I/O
    // error.
    if (w == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return 0;
}

// Copies `bytes`, which lie at `offset` of the file `from`, to the end of
// `fd` inside the kernel; what it cannot copy so is written from memory.
int CopyAll(int from, off_t offset, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Given an offset, the kernel advances that and leaves the position of `from` alone; `fd`
    // moves on by itself, so WriteAll can continue exactly where the copying stopped.
    ssize_t w = ::copy_file_range(from, &offset, fd, nullptr, bytes.size(), 0);
    if (w < 0 && errno == EINTR) continue;
    // Not an error yet: the two files may lie on file systems that cannot copy this way. A real
    // fault shows up in WriteAll.
    if (w <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return WriteAll(fd, bytes);
}

// A file the new one copies unchanged runs from, and its mapped bytes.
struct Source {
  int fd = -1;
  std::string_view bytes;

  // Tests addresses, not contents: the piece must lie wholly inside the mapped bytes.
  // std::less_equal orders pointers into unrelated memory too, which plain <= does not promise.
  bool Holds(std::string_view piece) const {
    return fd >= 0 && !piece.empty() && std::less_equal<>()(bytes.data(), piece.data()) &&
           std::less_equal<>()(piece.data() + piece.size(), bytes.data() + bytes.size());
  }
};

int WritePieces(const std::string& path, std::span<const std::string_view> pieces, bool append,
                const Source& from = {}) {
  if (int e = Enter()) return e;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return Leave(errno);
  struct stat st {};
  // Stays -1 for a fresh file or when the size cannot be read, and then nothing is cut back below.
  const off_t old_size = append && ::fstat(fd, &st) == 0 ? st.st_size : -1;
  int r = 0;
  for (std::size_t i = 0; r == 0 && i < pieces.size(); ++i) {
    r = from.Holds(pieces[i]) ? CopyAll(from.fd, pieces[i].data() - from.bytes.data(), fd, pieces[i])
                              : WriteAll(fd, pieces[i]);
  }
  if (r == 0 && ::fsync(fd) != 0) r = errno;
  // A failed append is cut back to the old length, so no half-written record stays at the end. The
  // first error is the one returned.
  if (r != 0 && old_size >= 0) (void)::ftruncate(fd, old_size);
  if (::close(fd) != 0 && r == 0) r = errno;
  return Leave(r);
}

}  // namespace

int MakeDir(const std::string& path) {
  if (int e = Enter()) return e;
  return Leave(Errno(::mkdir(path.c_str(), 0777)));
}

int Rename(const std::string& from, const std::string& to) {
  if (int e = Enter()) return e;
  return Leave(Errno(::rename(from.c_str(), to.c_str())));
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (int e = Enter()) return e;
  int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
  if (r == EINVAL || r == ENOSYS) {
    // No atomic no-replace rename here; the catalog lock keeps our own
    // writers out between the check and the rename.
    struct stat st;
    // lstat does not follow links, so even a link that points nowhere counts as a taken name.
    r = ::lstat(to.c_str(), &st) == 0 ? EEXIST : Errno(::rename(from.c_str(), to.c_str()));
  }
  return Leave(r);
}

int Unlink(const std::string& path) {
  if (int e = Enter()) return e;
  return Leave(Errno(::unlink(path.c_str())));
}

int RemoveDir(const std::string& path) {
  if (int e = Enter()) return e;
  return Leave(Errno(::rmdir(path.c_str())));
}

int WriteFile(const std::string& path, std::string_view bytes, bool append) {
  return WritePieces(path, {&bytes, 1}, append);
}

int WriteFile(const std::string& path, std::span<const std::string_view> pieces) {
  return WritePieces(path, pieces, /*append=*/false);
}

int WriteFile(const std::string& path, std::span<const std::string_view> pieces, const std::string& from_path,
              std::string_view from_bytes) {
  Source from;
  from.fd = ::open(from_path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // A size other than the mapped one means the path no longer holds those bytes. Without the
  // descriptor, Holds is false and every piece is written from memory.
  if (from.fd >= 0 && (::fstat(from.fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != from_bytes.size())) {
    ::close(from.fd);
    from.fd = -1;
  }
  from.bytes = from_bytes;
  const int r = WritePieces(path, pieces, /*append=*/false, from);
  if (from.fd >= 0) ::close(from.fd);
  return r;
}

int PatchFile(const std::string& path, std::uint64_t offset, std::string_view bytes) {
  const Patch one{offset, bytes};
  return PatchFile(path, {&one, 1});
}

int PatchFile(const std::string& path, std::span<const Patch> patches) {
  if (int e = Enter()) return e;
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Leave(errno);
  struct stat st {};
  int r = ::fstat(fd, &st) != 0 ? errno : 0;
  for (const Patch& p : patches) {
    // Checked before each patch is written. In a 100-byte file, 8 bytes at offset 96 would end at
    // 104 and give EINVAL; patches before it are already in place.
    if (r == 0 && static_cast<std::uint64_t>(st.st_size) < p.offset + p.bytes.size()) r = EINVAL;  // never grows the file
    for (std::size_t done = 0; r == 0 && done < p.bytes.size();) {
      ssize_t w = ::pwrite(fd, p.bytes.data() + done, p.bytes.size() - done, static_cast<off_t>(p.offset + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) r = w < 0 ? errno : EIO;
      else done += static_cast<std::size_t>(w);
    }
  }
  if (r == 0 && ::fsync(fd) != 0) r = errno;
  if (::close(fd) != 0 && r == 0) r = errno;
  return Leave(r);
}

int SyncFile(int fd) {
  if (int e = Enter()) return e;
  return Leave(Errno(::fsync(fd)));
}

int SyncDir(const std::string& dir) {
  if (int e = Enter()) return e;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Leave(errno);
  int r = Errno(::fsync(fd));
  ::close(fd);
  return Leave(r);
}

void SetFaultPlan(const FaultPlan& plan) {
  // The count restarts with the plan, so `after` is measured from this call.
  g_plan = plan;
  g_done = 0;
  g_fired = false;
}

void ClearFaultPlan() { SetFaultPlan(FaultPlan{}); }

long OperationsDone() { return g_done; }

bool FaultFired() { return g_fired; }

}  // namespace vu::catalog::ops
