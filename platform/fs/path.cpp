/*
 * Splits and joins paths purely as text, without asking the file system, so "..", "." and links
 * stay unresolved.
 */
#include "platform/fs/path.h"

namespace vu {

std::string WithSeparator(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out.push_back('/');
  return out;
}

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are gone by now: "/a/b//" yields "b", and "///" has shrunk to "/".
  if (path == "/") return "";
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ParentPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  // A bare name such as "a" lies in the current folder.
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  return WithSeparator(dir) + std::string(name);
}

}  // namespace vu
