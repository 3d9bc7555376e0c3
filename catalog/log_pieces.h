// Reading a log in pieces side by side: the log is cut into pieces that
// start at line starts, each piece is cut into items and judged on a
// thread of its own (LogItems), and the pieces are handed over in the
// log's order, so that one LogReader takes them as if it had read the log
// itself.
#pragma once

#include "catalog/log_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vu::catalog {

struct LogPieceOptions {
  std::size_t piece = 1 << 20;  // bytes a piece covers, cut at line starts
  unsigned threads = 0;         // 0: the machine's processors, at most 8
};

// Reads up to `size` bytes through `read_at` (bytes read into `buffer` from
// `offset`, 0 at the log's end, -1 with errno set) and hands the pieces to
// `take`, in order, until it returns false or the log ends. The pieces that
// one thread has not reached wait, so memory holds a few pieces at most.
// Returns 0, or the errno of a failed read; the pieces before it were
// handed over.
using LogReadAt = std::function<long(std::uint64_t offset, char* buffer, std::size_t size)>;
int ReadLogPieces(std::uint64_t size, const LogReadAt& read_at, const LogPieceOptions& options,
                  const std::function<bool(const LogItems&)>& take);

}  // namespace vu::catalog
