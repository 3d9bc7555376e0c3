// Packing files on worker threads ahead of the archive writer, which
// writes members one after another. Workers read the next files whole and
// code their segments (lh5_parser.h) in any order, so every thread is busy
// across small and large files alike; the writer joins each file's
// segments in order.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "unlha/lh5_block_writer.h"

namespace vu::unlha {

// One file as it will be stored.
struct PackedFile {
  struct stat st{};            // of the file as it was read
  bool stored = false;         // compression did not pay: `bytes` are the file itself
  std::vector<uint8_t> bytes;  // the -lh5- data, or the file when stored
  uint64_t original = 0;
  uint16_t crc = 0;
};

class PackAhead {
 public:
  // Files up to this size are read whole and packed ahead; the writer
  // streams larger ones itself.
  static constexpr uint64_t kMaxSize = 32 << 20;

  // paths[i] is entry i's file; an empty path is not packed (a directory).
  explicit PackAhead(std::vector<std::string> paths);
  ~PackAhead();
  PackAhead(const PackAhead&) = delete;
  PackAhead& operator=(const PackAhead&) = delete;

  // Entry i packed: waits while workers pack it. Returns false when they
  // do not have it (not started yet, too large, unreadable, or out of
  // memory); the caller then packs it itself, and no worker will.
  bool Take(size_t i, PackedFile& out);

 private:
  enum class State : uint8_t { kWaiting, kReading, kCoding, kPacked, kDeclined, kTaken };
  struct File {
    State state = State::kWaiting;
    struct stat st{};
    std::vector<uint8_t> data;  // the file, then 8 zero bytes the coder may read
    uint64_t size = 0;
    uint16_t crc = 0;
    size_t segments = 0, started = 0, finished = 0;
    bool failed = false;  // a segment ran out of memory
    std::vector<BitWriter> coded;  // per segment
  };
  void Work();
  void Decline(File& f);  // drops what was read; the writer packs the file
  static bool Read(const std::string& path, File& f);

  std::vector<std::string> paths_;
  std::vector<File> files_;
  size_t next_read_ = 0;     // the first entry no worker has looked at
  size_t first_coding_ = 0;  // no entry before it has segments left to start
  uint64_t in_hand_ = 0;     // bytes read and not yet taken
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};

}  // namespace vu::unlha
