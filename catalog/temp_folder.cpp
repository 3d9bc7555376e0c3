/*
 * Creates the folder a scan writes into and keeps it marked as in use. The mark is an exclusive
 * flock on an open descriptor, so closing fd_ gives it up, and so does the end of the process.
 * Make names, creates and locks the folder under the catalog lock; the TryHold functions try for
 * the same flock, and getting it shows that no one has the folder.
 */
#include "catalog/temp_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_lock.h"
#include "catalog/store_ops.h"

namespace vu::catalog {
namespace {

std::atomic<unsigned> g_counter{0};

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string TempFolderName(const CatalogStore& store, std::string_view kind, std::string_view key) {
  for (;;) {
    // The counter moves on with each try: in process 812, kind "new" and key "A/B" give
    // ";new;812-0;A_B", then ";new;812-1;A_B" if that is taken.
    std::string name = ";" + std::string(kind) + ";" + std::to_string(::getpid()) + "-" +
                       std::to_string(g_counter++) + (key.empty() ? "" : ";") + std::string(key.substr(0, 40));
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    if (!Exists(store.PathOf(name))) return name;
  }
}

TempFolder::~TempFolder() { Release(); }

void TempFolder::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status TempFolder::Make(const CatalogStore& store, std::string_view disk) {
  Release();
  // As any change: what a dead writer left is seen to first, and a journal
  // that cannot be used stops the scan before it begins, not at its end.
  CatalogLock lock;
  if (Status s = BeginChange(store, lock); !s) return s;
  name_ = TempFolderName(store, "new", disk);
  const std::string path = store.PathOf(name_);
  if (int e = ops::MakeDir(path)) {
    return Status::Fail(e == EROFS || e == EACCES ? StoreError::ReadOnly : StoreError::Io,
                        name_ + ": 一時フォルダを作れません (" + std::strerror(e) + ")");
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Kept before Release and RemoveDir, which can both overwrite errno.
    int err = errno;
    Release();
    (void)ops::RemoveDir(path);
    return Status::Fail(StoreError::Io, name_ + ": 一時フォルダを確保できません (" + std::strerror(err) + ")");
  }
  return Status::Ok();
}

void TempFolder::Remove(const CatalogStore& store) {
  // The files go while the folder is still held; Release comes last.
  if (!name_.empty()) (void)store.RemoveDiskFolder(name_);
  Release();
}

bool TryHoldFolder(const CatalogStore& store, std::string_view folder, int& fd) {
  return TryHoldFolderAt(store.PathOf(folder), fd);
}

bool TryHoldFolderAt(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(fd);
  fd = -1;
  return false;
}

}  // namespace vu::catalog
