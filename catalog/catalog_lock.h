// The lock every writer of the catalog holds for the whole of a change and
// for recovery: an exclusive flock(2) on "catalog;lock" in the data
// directory. The window and `zumora` may run at once; a second writer waits
// briefly and is then told the catalog is in use. The lock goes with the
// process, so a journal found by a writer that holds it was left by a
// writer that died.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/status.h"

namespace vu::catalog {

inline constexpr int kLockWaitMs = 3000;

class CatalogLock {
 public:
  CatalogLock() = default;
  ~CatalogLock();
  CatalogLock(const CatalogLock&) = delete;
  CatalogLock& operator=(const CatalogLock&) = delete;

  // Exclusive, for writers. Busy after `wait_ms`; ReadOnly when the data
  // directory cannot be written.
  Status Acquire(const CatalogStore& store, int wait_ms = kLockWaitMs);
  // Shared, for a reader that waits out a writer: opens the lock file
  // read-only and never creates it, so reading writes nothing. Ok without
  // a lock when there is no lock file.
  Status AcquireShared(const CatalogStore& store, int wait_ms = kLockWaitMs);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Waits up to `wait_ms` for flock(fd, op | LOCK_NB); false when it stays busy.
bool FlockWithin(int fd, int op, int wait_ms);

}  // namespace vu::catalog
