#include "catalog/log_pieces.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vu::catalog {
namespace {

constexpr std::size_t kTailBlock = 1 << 20;

// Bytes read from the log, in memory that is kept, and not cleared, from
// one piece to the next.
struct Bytes {
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0, size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// A slot for a piece; its memory serves piece after piece.
struct Piece {
  Bytes bytes, tail;
  LogItems items;
  int error = 0;
  bool last = false;   // the log ended inside it
  bool ready = false;  // read and judged, waiting to be taken
};

// Fills `out` with the bytes at [from, to), fewer where the log ends first.
int ReadRange(const LogReadAt& read_at, std::uint64_t from, std::uint64_t to, Bytes& out) {
  const auto want = static_cast<std::size_t>(to - from);
  if (want > out.capacity) {
    out.data.reset(new char[want]);
    out.capacity = want;
  }
  out.size = 0;
  while (out.size < want) {
    const long n = read_at(from + out.size, out.data.get() + out.size, want - out.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno ? errno : EIO;
    if (n == 0) break;
    out.size += static_cast<std::size_t>(n);
  }
  return 0;
}

// Piece k holds the lines that start in [k * size, (k + 1) * size): it
// begins after the first line end at or past its start - 1 and goes on
// past its nominal end to the end of the line that crosses it.
void ReadPiece(const LogReadAt& read_at, std::uint64_t size, std::uint64_t piece_size, std::uint64_t k, Piece& p) {
  p.items.Restart(0);
  // A file line is some 70 bytes of the log.
  p.items.Reserve(static_cast<std::size_t>(piece_size / 64));
  p.error = 0;
  p.last = false;
  const std::uint64_t start = k * piece_size, stop = std::min(size, start + piece_size);
  const std::uint64_t from = start == 0 ? 0 : start - 1;
  if ((p.error = ReadRange(read_at, from, stop, p.bytes))) return;
  const std::string_view bytes = p.bytes.view();
  const bool short_read = bytes.size() < stop - from;
  std::size_t begin = 0;
  if (start > 0) {
    const std::size_t nl = bytes.find('\n');
    // No line starts inside this piece: the one before reads them.
    if (nl == std::string::npos || from + nl + 1 >= stop) {
      p.last = short_read;
      return;
    }
    begin = nl + 1;
  }
  LogItems& items = p.items;
  items.Restart(from + begin);
  items.FeedAt(bytes.substr(begin), /*stays=*/true);
  if (short_read) {
    items.End();
    p.last = true;
    return;
  }
  // The line that crosses the nominal end, read through a block of its own.
  if (bytes.back() == '\n' && stop < size) return;
  std::uint64_t at = stop;
  // Mostly the line ends within a few bytes: the steps start small.
  for (std::size_t step = 4096; at < size; step = std::min(2 * step, kTailBlock)) {
    if ((p.error = ReadRange(read_at, at, std::min<std::uint64_t>(size, at + step), p.tail))) return;
    const std::string_view tail = p.tail.view();
    if (tail.empty()) break;
    const std::size_t nl = tail.find('\n');
    const std::size_t used = nl == std::string::npos ? tail.size() : nl + 1;
    items.FeedAt(tail.substr(0, used), /*stays=*/false);
    at += used;
    if (nl != std::string::npos) return;
  }
  // The log ended inside the line.
  items.End();
  p.last = true;
}

}  // namespace

int ReadLogPieces(std::uint64_t size, const LogReadAt& read_at, const LogPieceOptions& options,
                  const std::function<bool(const LogItems&)>& take) {
  if (size == 0) return 0;
  const std::uint64_t piece_size = std::max<std::size_t>(options.piece, 1);
  const std::uint64_t count = (size + piece_size - 1) / piece_size;
  const unsigned threads = options.threads ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // Pieces read ahead of the one being taken, each in a slot of its own.
  const std::size_t window = threads + 2;
  std::vector<Piece> slots(window);
  std::mutex mutex;
  std::condition_variable work, done;
  std::uint64_t next = 0, taken = 0;
  bool quit = false;

  auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return quit || next >= count || next < taken + window; });
      if (quit || next >= count) return;
      const std::uint64_t k = next++;
      Piece& p = slots[k % window];
      lock.unlock();
      ReadPiece(read_at, size, piece_size, k, p);
      lock.lock();
      p.ready = true;
      done.notify_all();
    }
  };
  std::vector<std::jthread> pool;
  for (unsigned t = 0; t < threads && t < count; ++t) pool.emplace_back(worker);

  int error = 0;
  for (std::uint64_t k = 0; k < count; ++k) {
    Piece& p = slots[k % window];
    {
      std::unique_lock lock(mutex);
      done.wait(lock, [&] { return p.ready; });
    }
    error = p.error;
    const bool go = !error && take(p.items) && !p.last;
    {
      std::lock_guard lock(mutex);
      p.ready = false;
      ++taken;
      work.notify_all();
    }
    if (!go) break;
  }
  {
    std::lock_guard lock(mutex);
    quit = true;
  }
  work.notify_all();
  return error;
}

}  // namespace vu::catalog
