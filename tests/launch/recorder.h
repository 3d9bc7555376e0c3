// A program that records how it was started: its name ($0), each argument
// and its working directory, in a folder of the test. It is put first in
// PATH under `name`, and a stand-in "xdg-open" beside it records the same.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/fileops/tree_fixture.h"

namespace vu::testing {

namespace sfs = std::filesystem;

// The script's text: one file per argument, the count written last.
inline constexpr const char* kRecorderScript =
    "#!/bin/sh\n"
    "d=\"$VU_RECORD_DIR\"\n"
    "pwd > \"$d/cwd\"\n"
    "printf '%s' \"$0\" > \"$d/name\"\n"
    "n=0\n"
    "for a in \"$@\"; do printf '%s' \"$a\" > \"$d/arg$n\"; n=$((n+1)); done\n"
    "echo $n > \"$d/count.tmp\" && mv \"$d/count.tmp\" \"$d/count\"\n";

struct Recorded {
  bool ran = false;
  std::string name, cwd;
  std::vector<std::string> args;
};

inline void PutExecutable(const std::string& path, const std::string& text) {
  fileops::testing::Put(path, text);
  ::chmod(path.c_str(), 0755);
}

class Recorder {
 public:
  explicit Recorder(const std::string& root) : bin_(root + "/bin"), out_(root + "/record") {
    sfs::create_directories(out_);
    PutExecutable(bin_ + "/recorder", kRecorderScript);
    PutExecutable(bin_ + "/xdg-open", kRecorderScript);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (bin_ + ":" + old_path_).c_str(), 1);
    ::setenv("VU_RECORD_DIR", out_.c_str(), 1);
  }
  ~Recorder() { ::setenv("PATH", old_path_.c_str(), 1); }

  const std::string& bin() const { return bin_; }

  // Waits for the program to finish recording (at most `ms`).
  Recorded Wait(int ms = 5000) const {
    Recorded r;
    for (int waited = 0; waited < ms && !sfs::exists(out_ + "/count"); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!sfs::exists(out_ + "/count")) return r;
    r.ran = true;
    r.name = fileops::testing::Slurp(out_ + "/name");
    r.cwd = fileops::testing::Slurp(out_ + "/cwd");
    if (!r.cwd.empty() && r.cwd.back() == '\n') r.cwd.pop_back();
    int n = std::atoi(fileops::testing::Slurp(out_ + "/count").c_str());
    for (int i = 0; i < n; ++i) r.args.push_back(fileops::testing::Slurp(out_ + "/arg" + std::to_string(i)));
    return r;
  }

  // Forgets what was recorded, for the next start.
  void Clear() const {
    sfs::remove_all(out_);
    sfs::create_directories(out_);
  }

 private:
  std::string bin_, out_, old_path_;
};

}  // namespace vu::testing
