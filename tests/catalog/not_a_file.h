// Things that are not files, put in the place of one of the catalog's
// files, and a look at a folder that never opens them: for the tables that
// show every opener answers at once and changes nothing.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace vu::catalog::fixture {

enum class NotAFile { Fifo, Socket, Folder, DanglingLink, DeviceLink };

inline constexpr NotAFile kNotAFiles[] = {NotAFile::Fifo, NotAFile::Socket, NotAFile::Folder, NotAFile::DanglingLink,
                                          NotAFile::DeviceLink};

inline const char* NotAFileName(NotAFile k) {
  switch (k) {
    case NotAFile::Fifo: return "FIFO";
    case NotAFile::Socket: return "socket";
    case NotAFile::Folder: return "folder";
    case NotAFile::DanglingLink: return "dangling link";
    case NotAFile::DeviceLink: return "link to /dev/zero";
  }
  return "?";
}

// Puts `kind` at `path`, in place of whatever is there. A dangling link
// points at `nowhere`, which must not exist and must stay so.
inline void PutNotAFile(const std::filesystem::path& path, NotAFile kind, const std::filesystem::path& nowhere) {
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path.parent_path());
  switch (kind) {
    case NotAFile::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case NotAFile::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      ASSERT_LT(path.string().size(), sizeof addr.sun_path) << path;
      std::strcpy(addr.sun_path, path.c_str());
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
      ::close(fd);  // the socket stays on the disk, with no one listening
      break;
    }
    case NotAFile::Folder:
      std::filesystem::create_directory(path);
      break;
    case NotAFile::DanglingLink:
      std::filesystem::create_symlink(nowhere, path);
      break;
    case NotAFile::DeviceLink:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
  }
}

// Every entry below `dir` as it is (lstat, never followed, never opened
// unless a regular file): its kind, and a file's bytes or a link's target.
// The writers' lock is left out.
inline std::map<std::string, std::string> SafeSnapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string rel = it->path().lexically_relative(dir).string();  // never through a link
    if (rel == "catalog;lock") continue;
    const auto status = it->symlink_status();
    if (std::filesystem::is_symlink(status)) {
      out[rel] = "link " + std::filesystem::read_symlink(it->path()).string();
    } else if (std::filesystem::is_regular_file(status)) {
      std::ifstream in(it->path(), std::ios::binary);
      out[rel] = "file " + std::string(std::istreambuf_iterator<char>(in), {});
    } else if (std::filesystem::is_directory(status)) {
      out[rel] = "folder";
    } else {
      out[rel] = "special";
    }
  }
  return out;
}

}  // namespace vu::catalog::fixture
