#include "catalog/catalog_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "catalog/journal.h"

namespace vu::catalog {

bool FlockWithin(int fd, int op, int wait_ms) {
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
  int fd = ::open(store.PathOf(kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    if (err == EROFS || err == EACCES || err == EPERM) {
      return Status::Fail(StoreError::ReadOnly, "カタログのフォルダに書き込めません (" + std::string(std::strerror(err)) + ")");
    }
    return Status::Fail(err == ENOENT ? StoreError::NotFound : StoreError::Io,
                        std::string(kLockFile) + ": 開けません (" + std::strerror(err) + ")");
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
  int fd = ::open(store.PathOf(kLockFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::Ok();
  if (!FlockWithin(fd, LOCK_SH, wait_ms)) {
    ::close(fd);
    return Status::Fail(StoreError::Busy, "ほかのプログラムがカタログを変更中です。しばらくしてからもう一度どうぞ");
  }
  fd_ = fd;
  return Status::Ok();
}

}  // namespace vu::catalog
