/*
 * An instance counts as the running one while it keeps an exclusive flock on an open descriptor,
 * which is released by closing it.
 */
#include "platform/process/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vu::process {

SingleInstance::SingleInstance(const std::string& lock_path) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; fd_ then stays -1, which
  // acquired() reports as false.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

std::string DefaultLockPath() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    return std::string(run) + "/Vu100.lock";
  }
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) {
    config = c;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  } else {
    config = "/tmp";
  }
  // The error is dropped: without the folder, opening the lock file fails later.
  std::error_code ec;
  std::filesystem::create_directories(config + "/Vu100", ec);
  return config + "/Vu100/Vu100.lock";
}

}  // namespace vu::process
