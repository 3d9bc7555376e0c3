// Helpers shared by the archiver tests: temporary folders, files, running
// peer programs, CRC-32 for the reference list of the shared archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "unlha/lh5_encoder.h"
#include "unlha/unlha.h"

namespace vu::unlha::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "unlha-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string dir() const { return path_.string() + "/"; }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entry point with a UTF-8 command line converted as the system does;
// `output` receives the output buffer's text in UTF-8.
int Call(const std::string& command_line_utf8, std::string* output = nullptr);

// Runs a shell command; returns its exit status and fills `out` with its
// standard output.
int Shell(const std::string& command, std::string* out = nullptr);

bool HaveProgram(const std::string& name);

uint32_t Crc32(const std::string& data);

// Pseudo-random bytes, the same for the same seed.
std::string RandomBytes(size_t n, uint32_t seed);

// Text that compresses: numbered lines with some repetition.
std::string SampleText(size_t n);

// `data` packed by the -lh5- encoder, read from it at most `piece` bytes a
// call; the encoder's result in `result` when given.
std::string Lh5Pack(const std::string& data, Lh5Result* result = nullptr, size_t piece = SIZE_MAX,
                    uint64_t stop_after = UINT64_MAX);

// `packed` decoded (by lhasa) as a -lh5- member of `original_size` bytes
// with CRC-16 `crc`; returns DecodeMember's code.
int Lh5Unpack(const std::string& packed, size_t original_size, uint16_t crc, std::string& out);

// A level-0 member, built field by field, for hostile names and sizes;
// `original` < 0 means the size of `data`.
std::string Level0(const std::string& name, const std::string& data, const std::string& method = "-lh0-",
                   int64_t original = -1);

}  // namespace vu::unlha::testing
