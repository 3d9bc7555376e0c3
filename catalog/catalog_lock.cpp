/*
 * Holds the catalog lock as an open descriptor: `fd_` is 0 or more exactly while a lock is held,
 * and closing it gives the lock up. Both acquire calls first drop what the object holds, then open
 * the lock file and poll through `FlockWithin`. The descriptor is stored only once the lock is
 * won.
 */
#include "catalog/catalog_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "catalog/journal.h"
#include "platform/fs/regular_file.h"

namespace vu::catalog {

bool FlockWithin(int fd, int op, int wait_ms) {
  // The steady clock keeps a change of the system time from stretching the wait. The lock is tried
  // before the deadline is tested, so a `wait_ms` of 0 still makes one attempt.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (::flock(fd, op | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CatalogLock::~CatalogLock() { Release(); }

void CatalogLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
  fd_ = -1;
}

Status CatalogLock::Acquire(const CatalogStore& store, int wait_ms) {
  Release();
  int err = 0;
  // Never through a link: a dangling one would make the file wherever it points.
  int fd = fs::OpenRegularFile(store.PathOf(kLockFile), O_RDWR | O_CREAT | O_NOFOLLOW, err);
  if (fd < 0) {
    if (err == EROFS || err == EACCES || err == EPERM) {
      return Status::Fail(StoreError::ReadOnly, "カタログのフォルダに書き込めません (" + std::string(std::strerror(err)) + ")");
    }
    return FileFailure(kLockFile, "開けません", err);
  }
  if (!FlockWithin(fd, LOCK_EX, wait_ms)) {
    ::close(fd);
    return Status::Fail(StoreError::Busy, "ほかのプログラムがカタログを変更中です。しばらくしてからもう一度どうぞ");
  }
  fd_ = fd;
  return Status::Ok();
}

Status CatalogLock::AcquireShared(const CatalogStore& store, int wait_ms) {
  Release();
  int err = 0;
  int fd = fs::OpenRegularFile(store.PathOf(kLockFile), O_RDONLY | O_NOFOLLOW, err);
  // Ok does not prove a lock here: `held()` stays false when the file could not be opened.
  if (fd < 0) return Status::Ok();
  if (!FlockWithin(fd, LOCK_SH, wait_ms)) {
    ::close(fd);
    return Status::Fail(StoreError::Busy, "ほかのプログラムがカタログを変更中です。しばらくしてからもう一度どうぞ");
  }
  fd_ = fd;
  return Status::Ok();
}

}  // namespace vu::catalog
