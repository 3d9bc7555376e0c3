// A catalog change run in a child process that its file operations end at a
// chosen step, as a crash there would, for the tests that a change survives
// being killed after any step.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "catalog/store_ops.h"

namespace vu::catalog::fixture {

// The child's exit code: ops::kFaultExitCode when it was ended right after
// `n` file operations, else 0 when `body` returned true and 1 when it
// returned false; -1 when the child could not be started or did not exit.
inline int ExitCodeKilledAt(long n, const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Exit});
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vu::catalog::fixture
