// Small trees for the file command tests, and a picture of a tree (every
// entry with its kind, bytes or link target, and mode) to compare byte for
// byte before and after.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vu::fileops::testing {

namespace sfs = std::filesystem;

inline void Put(const std::string& p, const std::string& bytes) {
  sfs::create_directories(sfs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// relative path -> "d 755", "f 644 <bytes>", "l <target>", "p"
using TreePicture = std::map<std::string, std::string>;

inline TreePicture Picture(const std::string& root) {
  TreePicture pic;
  std::error_code ec;
  if (!sfs::exists(sfs::symlink_status(root))) return pic;
  auto add = [&](const sfs::path& p) {
    struct stat st;
    lstat(p.c_str(), &st);
    std::string rel = p.lexically_relative(root).string();
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) pic[rel] = "l " + sfs::read_symlink(p).string();
    else if (S_ISDIR(st.st_mode)) pic[rel] = std::string("d ") + mode;
    else if (S_ISREG(st.st_mode)) pic[rel] = std::string("f ") + mode + " " + Slurp(p);
    else pic[rel] = "p";
  };
  add(root);
  if (sfs::is_directory(sfs::symlink_status(root)))
    for (auto it = sfs::recursive_directory_iterator(root, ec); it != sfs::recursive_directory_iterator(); ++it)
      add(it->path());
  return pic;
}

// A temporary folder on the file system of `base`, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& base = sfs::temp_directory_path().string()) {
    std::string tmpl = base + "/vu-fileops-XXXXXX";
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (dir_.empty()) return;
    for (auto& e : sfs::recursive_directory_iterator(dir_, ec))
      if (!e.is_symlink()) sfs::permissions(e.path(), sfs::perms::owner_all, sfs::perm_options::add, ec);
    sfs::remove_all(dir_, ec);
  }
  const std::string& path() const { return dir_; }
  std::string operator/(const std::string& rel) const { return dir_ + "/" + rel; }

 private:
  std::string dir_;
};

// src/
//   a.txt "alpha", b.bin 3000 bytes
//   docs/ one.txt, empty/, deep/er/two.txt
inline void MakeSampleTree(const std::string& root) {
  Put(root + "/a.txt", "alpha");
  std::string b(3000, '\0');
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i % 251);
  Put(root + "/b.bin", b);
  Put(root + "/docs/one.txt", "one");
  sfs::create_directories(root + "/docs/empty");
  Put(root + "/docs/deep/er/two.txt", "two");
  chmod((root + "/docs/deep").c_str(), 0750);
}

}  // namespace vu::fileops::testing
