// A chain of nested folders deeper than any path the kernel takes whole,
// made and taken apart one folder at a time through descriptors.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vu::testing {

// Makes `depth` folders named `name`, one inside the other, under `root`,
// and an empty file `leaf` in the deepest. False when a step failed.
inline bool MakeDeepTree(const std::string& root, const std::string& name, int depth, const std::string& leaf) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; fd >= 0 && i < depth; ++i) {
    int next = mkdirat(fd, name.c_str(), 0755) == 0 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  int file = openat(fd, leaf.c_str(), O_WRONLY | O_CREAT, 0644);
  close(fd);
  if (file < 0) return false;
  close(file);
  return true;
}

// Removes what MakeDeepTree made, from the bottom up. False when a step failed.
inline bool RemoveDeepTree(const std::string& root, const std::string& name, int depth, const std::string& leaf) {
  std::vector<int> fds = {open(root.c_str(), O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i < depth && fds.back() >= 0; ++i) fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
  bool ok = fds.back() >= 0 && unlinkat(fds.back(), leaf.c_str(), 0) == 0;
  for (std::size_t i = fds.size() - 1; i > 0; --i) {
    close(fds[i]);
    ok = unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR) == 0 && ok;
  }
  if (fds[0] >= 0) close(fds[0]);
  return ok;
}

}  // namespace vu::testing
