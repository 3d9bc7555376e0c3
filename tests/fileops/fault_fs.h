// A file system port for tests: the real one, except that it can fail the
// Nth call of a kind with a chosen error (or every call of a kind from the
// Nth on), end the process right after the Nth call (in a forked child),
// remove a file just before it is read, or copy as on a file system that
// cannot make unnamed files.
#pragma once

#include <unistd.h>

#include <array>
#include <string>

#include "fileops/fs_port.h"

namespace vu::fileops::testing {

enum class Call {
  Lstat, Stat, List, OpenCopy, CopyStep, FinishCopy, FinishCopyAside, CopyLink, MakeDir, FinishDir,
  Rename, Replace, Exchange, DeleteFile, RemoveDir, Sync, GetAttributes, SetAttributes, MakeDirectory, kCount
};

class FaultFs : public FsPort {
 public:
  void FailNth(Call c, int n, fs::FsError e) {
    fail_call_ = c;
    fail_nth_ = n;
    fail_error_ = e;
  }
  void FailFrom(Call c, int n, fs::FsError e) {
    from_call_ = c;
    from_nth_ = n;
    from_error_ = e;
  }
  void ExitAfter(int n) { exit_after_ = n; }
  void VanishBeforeRead(std::string path) { vanish_ = std::move(path); }
  // Copies take the road of a file system that cannot make unnamed files.
  void RefuseUnnamedFiles() { staging_ = fs::CopyStaging::TemporaryName; }
  int calls(Call c) const { return counts_[static_cast<size_t>(c)]; }
  int total() const { return total_; }

  using E = fs::FsError;
  E Lstat(const std::string& p, fs::Node& o) override { return Do(Call::Lstat, [&] { return FsPort::Lstat(p, o); }); }
  E Stat(const std::string& p, fs::Node& o) override { return Do(Call::Stat, [&] { return FsPort::Stat(p, o); }); }
  E List(const std::string& d, std::vector<fs::Node>& o) override {
    return Do(Call::List, [&] { return FsPort::List(d, o); });
  }
  // The tree copy's listing is a listing like any other to fail.
  E ListKinds(const std::string& d, const fs::FolderRef& in, std::vector<fs::Node>& o,
              fs::FolderRef& kept) override {
    return Do(Call::List, [&] { return FsPort::ListKinds(d, in, o, kept); });
  }
  E OpenCopy(const std::string& f, const std::string& t, bool ow, bool free,
             const fs::CopyFolders& in, std::unique_ptr<fs::FileCopy>& o,
             fs::CopyRefusal& why) override {
    if (!vanish_.empty() && f == vanish_) {
      ::unlink(f.c_str());
      vanish_.clear();
    }
    return Do(Call::OpenCopy, [&] { return FsPort::OpenCopy(f, t, ow, free, in, o, why); });
  }
  E CopyStep(fs::FileCopy& c, std::uint64_t m, bool& d) override {
    return Do(Call::CopyStep, [&] { return FsPort::CopyStep(c, m, d); });
  }
  E FinishCopy(fs::FileCopy& c) override { return Do(Call::FinishCopy, [&] { return FsPort::FinishCopy(c); }); }
  E FinishCopyAside(fs::FileCopy& c, std::string& tmp) override {
    return Do(Call::FinishCopyAside, [&] { return FsPort::FinishCopyAside(c, tmp); });
  }
  E CopyLink(const std::string& f, const std::string& t) override {
    return Do(Call::CopyLink, [&] { return FsPort::CopyLink(f, t); });
  }
  E MakeDir(const std::string& p, const fs::FolderRef& in) override {
    return Do(Call::MakeDir, [&] { return FsPort::MakeDir(p, in); });
  }
  E FinishDir(const std::string& f, const std::string& t, const fs::CopyFolders& open) override {
    return Do(Call::FinishDir, [&] { return FsPort::FinishDir(f, t, open); });
  }
  E Rename(const std::string& f, const std::string& t, bool& x) override {
    return Do(Call::Rename, [&] { return FsPort::Rename(f, t, x); });
  }
  E Replace(const std::string& f, const std::string& t) override {
    return Do(Call::Replace, [&] { return FsPort::Replace(f, t); });
  }
  E Exchange(const std::string& a, const std::string& b) override {
    return Do(Call::Exchange, [&] { return FsPort::Exchange(a, b); });
  }
  E DeleteFile(const std::string& p) override { return Do(Call::DeleteFile, [&] { return FsPort::DeleteFile(p); }); }
  E RemoveDir(const std::string& p) override { return Do(Call::RemoveDir, [&] { return FsPort::RemoveDir(p); }); }
  E Sync(const std::string& p) override { return Do(Call::Sync, [&] { return FsPort::Sync(p); }); }
  E GetAttributes(const std::string& p, unsigned& a) override {
    return Do(Call::GetAttributes, [&] { return FsPort::GetAttributes(p, a); });
  }
  E SetAttributes(const std::string& p, unsigned a) override {
    return Do(Call::SetAttributes, [&] { return FsPort::SetAttributes(p, a); });
  }
  E MakeDirectory(const std::string& p) override {
    return Do(Call::MakeDirectory, [&] { return FsPort::MakeDirectory(p); });
  }

 private:
  template <typename F>
  E Do(Call c, F real) {
    int n = ++counts_[static_cast<size_t>(c)];
    ++total_;
    E r = (c == fail_call_ && n == fail_nth_) ? fail_error_
          : (c == from_call_ && n >= from_nth_) ? from_error_
                                               : real();
    if (exit_after_ > 0 && total_ >= exit_after_) ::_exit(0);
    return r;
  }

  std::array<int, static_cast<size_t>(Call::kCount)> counts_{};
  int total_ = 0;
  Call fail_call_ = Call::kCount;
  int fail_nth_ = 0;
  E fail_error_ = E::None;
  Call from_call_ = Call::kCount;
  int from_nth_ = 0;
  E from_error_ = E::None;
  int exit_after_ = 0;
  std::string vanish_;
};

}  // namespace vu::fileops::testing
