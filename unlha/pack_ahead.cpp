/*
 * Reads and compresses files on worker threads and hands each result to the archive writer. An
 * entry goes from kWaiting through kReading and, unless empty, kCoding to kPacked, or to kDeclined
 * on failure; it ends in kTaken once the writer has asked for it, at once if no worker had begun.
 * Shared states and counters change under mutex_, while reading and coding run without it.
 * changed_ carries news both ways: results from the workers, freed room from the writer.
 */
#include "unlha/pack_ahead.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unlha/archive_file.h"
#include "unlha/crc16.h"
#include "unlha/lh5_encoder.h"
#include "unlha/lh5_parser.h"

namespace vu::unlha {
namespace {

// How far the workers may read ahead of the writer, in bytes.
constexpr uint64_t kMaxInHand = 64 << 20;
constexpr size_t kSlack = 8;  // zero bytes after the data, for the coder

}  // namespace

PackAhead::PackAhead(std::vector<std::string> paths) : paths_(std::move(paths)), files_(paths_.size()) {
  size_t count = 0;
  for (const auto& p : paths_) count += !p.empty();
  if (count == 0) return;
  const size_t n = EncoderThreads();
  try {
    for (size_t i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers, or none: the writer packs what they do not.
  }
}

PackAhead::~PackAhead() {
  {
    // Set under the lock, so a worker that has just found stopping_ false cannot miss the wake-up
    // before it waits.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& w : workers_) w.join();
}

// Ask for an entry once: it is left in kTaken, which the wait below does not accept.
bool PackAhead::Take(size_t i, PackedFile& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  File& f = files_[i];
  if (f.state == State::kWaiting) {
    f.state = State::kTaken;
    return false;
  }
  changed_.wait(lock, [&] { return f.state == State::kPacked || f.state == State::kDeclined; });
  if (f.state == State::kDeclined) {
    f.state = State::kTaken;
    return false;
  }
  // Moved out so that joining the segments does not hold up the workers.
  File mine = std::move(f);
  f = File();
  f.state = State::kTaken;
  in_hand_ -= mine.size;
  lock.unlock();
  changed_.notify_all();

  BitWriter bits;
  for (const BitWriter& part : mine.coded) bits.Append(part);
  bits.FlushBits();
  out.st = mine.st;
  out.original = mine.size;
  out.crc = mine.crc;
  // A tie is stored: 100 bytes coded to 100 gain nothing. An empty file is stored too.
  out.stored = bits.bytes().size() >= mine.size;
  if (out.stored) {
    // Cuts off the extra bytes Read leaves: a 100-byte file sits in a buffer of 109.
    mine.data.resize(static_cast<size_t>(mine.size));
    out.bytes = std::move(mine.data);
  } else {
    out.bytes = std::move(bits.bytes());
  }
  return true;
}

void PackAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    // A segment of a file read already, the earliest first.
    auto nothing_to_start = [](const File& f) {
      // An entry still being read may yet bring segments, so first_coding_ must stop at it.
      return f.state != State::kReading && (f.state != State::kCoding || f.started == f.segments);
    };
    while (first_coding_ < next_read_ && nothing_to_start(files_[first_coding_])) ++first_coding_;
    File* job = nullptr;
    for (size_t i = first_coding_; i < next_read_ && !job; ++i)
      if (files_[i].state == State::kCoding && files_[i].started < files_[i].segments) job = &files_[i];
    if (job) {
      const size_t k = job->started++;
      const size_t from = k * kSegmentBytes;
      const size_t to = std::min<size_t>(static_cast<size_t>(job->size), from + kSegmentBytes);
      lock.unlock();
      bool ok = true;
      try {
        // This needs no lock: data stays unchanged during kCoding, segment k was claimed by this
        // worker alone, and files_ is not resized, so job stays valid.
        EncodeSegment(job->data.data(), from, to, job->coded[k]);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      lock.lock();
      job->failed |= !ok;
      // A failed segment counts as finished too, so Decline frees the data only when no other
      // worker is still reading it.
      if (++job->finished == job->segments) {
        if (job->failed) Decline(*job);
        else job->state = State::kPacked;
        changed_.notify_all();
      }
      continue;
    }
    // Else the next file, while the writer is not too far behind.
    while (next_read_ < paths_.size() && (paths_[next_read_].empty() || files_[next_read_].state != State::kWaiting))
      ++next_read_;
    if (next_read_ < paths_.size() && in_hand_ < kMaxInHand) {
      File& f = files_[next_read_++];
      f.state = State::kReading;
      lock.unlock();
      File read;
      bool ok;
      try {
        ok = Read(paths_[&f - files_.data()], read);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      lock.lock();
      if (!ok) {
        f.state = State::kDeclined;
      } else {
        f.st = read.st;
        f.data = std::move(read.data);
        f.size = read.size;
        f.crc = read.crc;
        // Rounds up: one byte more than a segment makes two. An empty file has none and is packed
        // at once, as no worker would finish a segment for it.
        f.segments = static_cast<size_t>((f.size + kSegmentBytes - 1) / kSegmentBytes);
        f.coded.resize(f.segments);
        f.state = f.segments == 0 ? State::kPacked : State::kCoding;
        in_hand_ += f.size;
      }
      changed_.notify_all();
      continue;
    }
    // While another worker is reading, first_coding_ stays at that entry and this thread waits to
    // help code it.
    if (next_read_ >= paths_.size() && first_coding_ >= next_read_) return;
    changed_.wait(lock);
  }
}

void PackAhead::Decline(File& f) {
  // Subtract first: the reset below sets size to 0.
  in_hand_ -= f.size;
  f = File();
  f.state = State::kDeclined;
}

bool PackAhead::Read(const std::string& path, File& f) {
  int fd = OpenSourceFile(path);
  if (fd < 0) return false;
  struct FdCloser { int fd; ~FdCloser() { ::close(fd); } } closer{fd};
  if (::fstat(fd, &f.st) != 0 || !S_ISREG(f.st.st_mode) || static_cast<uint64_t>(f.st.st_size) > kMaxSize) return false;
  // One byte more than the size, to see a file that grew meanwhile.
  const size_t want = static_cast<size_t>(f.st.st_size) + 1;
  f.data.resize(want + kSlack);
  size_t have = 0;
  while (have < want) {
    ssize_t r = ::read(fd, f.data.data() + have, want - have);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    have += static_cast<size_t>(r);
  }
  if (have == want) return false;  // growing: the writer streams it
  std::fill(f.data.begin() + static_cast<std::ptrdiff_t>(have), f.data.end(), 0);
  f.size = have;
  f.crc = Crc16(0, f.data.data(), have);
  return true;
}

}  // namespace vu::unlha
