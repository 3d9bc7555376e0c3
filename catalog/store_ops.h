// The file operations through which every change of the catalog passes:
// making and removing folders, renames, whole-file writes and flushes.
//
// They are one seam on purpose. A test can make every operation after the
// Nth fail, or end the process right after the Nth, and then check that the
// recovery puts the catalog back into a whole state; that is how the change
// journal is proven, not by hope. Each operation returns 0 or an errno value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vu::catalog::ops {

int MakeDir(const std::string& path);
// rename(2): replaces a file at `to`.
int Rename(const std::string& from, const std::string& to);
// Fails with EEXIST when `to` exists (renameat2 RENAME_NOREPLACE, or a
// check then a rename where the file system lacks it).
int RenameNoReplace(const std::string& from, const std::string& to);
int Unlink(const std::string& path);
int RemoveDir(const std::string& path);
// Creates (truncating) or appends to `path`, writes all of `bytes` and
// flushes the file to the disk. A failed append cuts the file back to its
// old length, so half a write never stays.
int WriteFile(const std::string& path, std::string_view bytes, bool append = false);
// Creates (truncating) `path` with `pieces` one after another, as one
// operation: a file put together from parts of another without copying it.
int WriteFile(const std::string& path, std::span<const std::string_view> pieces);
// The same, where a piece that lies inside `from_bytes`, the mapped bytes
// of the file at `from_path`, is copied from that file inside the kernel
// instead of through this process's memory (much quicker for the megabytes
// an edit keeps). Written from memory when the file no longer has that
// size or the file system cannot copy.
int WriteFile(const std::string& path, std::span<const std::string_view> pieces, const std::string& from_path,
              std::string_view from_bytes);
// Writes `bytes` over the file at `offset` (it must reach that far) and
// flushes the file, as one operation.
int PatchFile(const std::string& path, std::uint64_t offset, std::string_view bytes);
// Several ranges of one file written and the file flushed once, as one
// operation.
struct Patch {
  std::uint64_t offset = 0;
  std::string_view bytes;
};
int PatchFile(const std::string& path, std::span<const Patch> patches);
// Flushes an open file, counted as one operation.
int SyncFile(int fd);
// Flushes a folder, so the renames and new names in it are on the disk in
// the order they were made.
int SyncDir(const std::string& dir);

// The fault plan of the tests; a negative `after` switches it off.
struct FaultPlan {
  enum class Mode { Fail, Exit };
  long after = -1;         // operations that still succeed
  Mode mode = Mode::Fail;  // Fail: every later operation fails with `err`;
                           // Exit: _exit(kFaultExitCode) right after operation `after`
  int err = 5;             // EIO
};
inline constexpr int kFaultExitCode = 86;

void SetFaultPlan(const FaultPlan& plan);
void ClearFaultPlan();
// Operations done since the plan was set (or since the start).
long OperationsDone();
// True once the plan made an operation fail.
bool FaultFired();

}  // namespace vu::catalog::ops
