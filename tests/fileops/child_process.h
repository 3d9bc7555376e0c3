// Running a piece of a test in a forked child: to end the process part-way
// through a job, to hold a file-size limit, or to mount file systems in a
// mount namespace of its own that vanishes with the child.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vu::fileops::testing {

inline constexpr int kRefused = 77;  // the child could not set itself up

// Runs `body` in a child and returns its exit status (-1 when it did not
// exit normally).
inline int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As InChild, in a private mount namespace; kRefused when it cannot have one.
inline int InMountNamespace(const std::function<int()>& body) {
  return InChild([&] {
    if (unshare(CLONE_NEWNS) != 0) return kRefused;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kRefused;
    return body();
  });
}

}  // namespace vu::fileops::testing
