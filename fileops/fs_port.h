// The one way the file commands reach the file system. The base class is
// the real file system (vu::fs); tests derive from it to fail a chosen call,
// end the process after a call, or change the disk between calls, so that
// every step of a copy, move or delete can be shown to lose nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

namespace vu::fileops {

class FsPort {
 public:
  virtual ~FsPort() = default;

  virtual fs::FsError Lstat(const std::string& path, fs::Node& out);
  virtual fs::FsError Stat(const std::string& path, fs::Node& out);
  virtual fs::FsError List(const std::string& dir, std::vector<fs::Node>& out);
  // The tree copy's listing: kinds alone, the folder kept open for its
  // entries (fs::ListKinds); `in` holds `dir`, where the walk has it.
  virtual fs::FsError ListKinds(const std::string& dir, const fs::FolderRef& in,
                                std::vector<fs::Node>& out, fs::FolderRef& kept);

  // `name_free`: the copy made the folder of `to` just now; `in`: the open
  // folders that hold `from` and `to` (fs::FileCopy::Open).
  virtual fs::FsError OpenCopy(const std::string& from, const std::string& to, bool overwrite,
                               bool name_free, const fs::CopyFolders& in,
                               std::unique_ptr<fs::FileCopy>& out, fs::CopyRefusal& why);
  virtual fs::FsError CopyStep(fs::FileCopy& copy, std::uint64_t max_bytes, bool& done);
  virtual fs::FsError FinishCopy(fs::FileCopy& copy);
  virtual fs::FsError FinishCopyAside(fs::FileCopy& copy, std::string& tmp);
  virtual fs::FsError CopyLink(const std::string& from, const std::string& to);

  // Mode 0700; `in` holds it, where the walk has that folder open.
  virtual fs::FsError MakeDir(const std::string& path, const fs::FolderRef& in);
  // `open`: the two folders themselves, where the walk holds them.
  virtual fs::FsError FinishDir(const std::string& from, const std::string& to,
                                const fs::CopyFolders& open);
  virtual fs::FsError Rename(const std::string& from, const std::string& to, bool& cross_device);
  // A rename that replaces a file at `to`.
  virtual fs::FsError Replace(const std::string& from, const std::string& to);
  // Swaps two entries of one file system; PathFileAccess where it cannot.
  virtual fs::FsError Exchange(const std::string& a, const std::string& b);
  virtual fs::FsError DeleteFile(const std::string& path);
  virtual fs::FsError RemoveDir(const std::string& path);
  virtual fs::FsError Sync(const std::string& path);

  virtual fs::FsError GetAttributes(const std::string& path, unsigned& attributes);
  virtual fs::FsError SetAttributes(const std::string& path, unsigned attributes);
  virtual fs::FsError MakeDirectory(const std::string& path);  // mode 0777 less umask

 protected:
  // Where OpenCopy's data waits until whole; a test takes the road of a file
  // system that refuses unnamed files by choosing TemporaryName.
  fs::CopyStaging staging_ = fs::CopyStaging::Unnamed;
};

// The real file system.
FsPort& RealFs();

// The port the file commands' windows use: the real one unless a test has
// put its own in place (nullptr puts the real one back).
FsPort& CommandFs();
void SetCommandFs(FsPort* fs);

}  // namespace vu::fileops
