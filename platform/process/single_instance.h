// Refuses a second running instance of the program.
//
// The lock is an flock(2) on a file in $XDG_RUNTIME_DIR (else the settings
// folder). The kernel drops it when the holder ends, however it ends, so a
// killed instance never leaves a lock that keeps the program from starting.
#pragma once

#include <string>

namespace vu::process {

class SingleInstance {
 public:
  // Tries to take the lock at `lock_path`.
  explicit SingleInstance(const std::string& lock_path);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the lock; false when another instance does.
  bool acquired() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// "$XDG_RUNTIME_DIR/Vu100.lock", or the settings folder's "Vu100.lock".
std::string DefaultLockPath();

}  // namespace vu::process
