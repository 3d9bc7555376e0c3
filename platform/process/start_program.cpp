#include "platform/process/start_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace vu::process {

namespace {

std::vector<pid_t>& Started() {
  static std::vector<pid_t> pids;
  return pids;
}

StartError ErrorOf(int err) {
  switch (err) {
    case 0: return StartError::None;
    case ENOENT:
    case ENOTDIR: return StartError::NotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return StartError::NotExecutable;
    case ENOEXEC:
    case ELIBBAD: return StartError::BadFormat;
    default: return StartError::Other;
  }
}

// 0 when `path` is a regular file this user may run, else the errno of why not.
int Runnable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

// The file the first word names, or the errno of why there is none.
int Resolve(const std::string& name, const std::string& dir, std::string& out) {
  if (name.empty()) return ENOENT;
  if (name.find('/') != std::string::npos) {
    out = name[0] == '/' || dir.empty() ? name : dir + (dir.back() == '/' ? "" : "/") + name;
    return Runnable(out);
  }
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  int found = ENOENT;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry[0] != '/') continue;
    std::string candidate = entry + (entry.back() == '/' ? "" : "/") + name;
    int err = Runnable(candidate);
    if (err == 0) {
      out = candidate;
      return 0;
    }
    // A file that is there but may not be run says more than a missing one.
    if (err != ENOENT && err != ENOTDIR) found = err;
  }
  return found;
}

}  // namespace

StartResult StartProgram(const std::vector<std::string>& words, const std::string& dir) {
  StartResult r;
  std::string program;
  if (words.empty()) {
    r.error = StartError::NotFound;
    return r;
  }
  if (int err = Resolve(words[0], dir, program); err != 0) {
    r.error = ErrorOf(err);
    return r;
  }
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // The child starts with no signal blocked and every handled signal at
  // its default, in a session of its own (the terminal's Ctrl+C is ours).
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    r.error = ErrorOf(err);
    return r;
  }
  Started().push_back(pid);
  r.pid = pid;
  return r;
}

StartResult OpenWithDesktop(const std::string& path, const std::string& dir) {
  return StartProgram({"xdg-open", path}, dir);
}

int ReapStartedPrograms() {
  auto& pids = Started();
  for (auto it = pids.begin(); it != pids.end();) {
    int status = 0;
    pid_t got = ::waitpid(*it, &status, WNOHANG);
    // ECHILD: someone else reaped it; it is gone either way.
    if (got == *it || (got < 0 && errno == ECHILD))
      it = pids.erase(it);
    else
      ++it;
  }
  return static_cast<int>(pids.size());
}

}  // namespace vu::process
