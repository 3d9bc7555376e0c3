// Worker threads over the disks of a search (or the pieces of them), whose
// output is taken in disk order: each worker takes the next disk not yet
// begun and hands over what it finds in chunks; Take gives the chunks of
// the first disk not yet finished, then of the next, so the order is the
// same for any number of threads. Cancel stops the workers at their next
// chunk and joins them.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vu::search {

template <class Chunk>
class DiskPipeline {
 public:
  // The work on one disk: pushes its chunks and returns; the pipeline marks
  // the disk finished.
  using Work = std::function<void(std::size_t disk, DiskPipeline& pipeline)>;

  DiskPipeline() = default;
  DiskPipeline(const DiskPipeline&) = delete;
  DiskPipeline& operator=(const DiskPipeline&) = delete;
  ~DiskPipeline() { Cancel(); }

  // `threads` 0 takes one per processor; never more than there are disks.
  // `take_order`, when given, is the order the workers begin the disks in
  // (each once); the output keeps disk order.
  void Start(std::size_t disks, int threads, Work work, std::vector<std::size_t> take_order = {}) {
    take_order_ = std::move(take_order);
    queues_.assign(disks, {});
    ended_.assign(disks, false);
    work_ = std::move(work);
    std::size_t n = threads > 0 ? static_cast<std::size_t>(threads) : std::max(1u, std::thread::hardware_concurrency());
    n = std::min(n, disks);
    // The workers begin once all are made: making a thread maps its stack,
    // a change of the process's mappings that would wait behind the page
    // faults of the workers already at work, and hold theirs up in turn.
    try {
      for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { Run(); });
    } catch (...) {
      cancelled_ = true;  // those made end at once
      all_made_ = true;
      all_made_.notify_all();
      throw;
    }
    all_made_ = true;
    all_made_.notify_all();
  }

  // Worker side: false once cancelled (the chunk is dropped). The consumer
  // is woken only when it waits for this disk and a few chunks are there:
  // a wake-up costs more than the records of a chunk.
  bool Push(std::size_t disk, Chunk&& chunk) {
    if (cancelled_.load(std::memory_order_relaxed)) return false;
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      queues_[disk].push_back(std::move(chunk));
      wake = waiting_ && disk == next_ && queues_[disk].size() >= kWakeChunks;
    }
    if (wake) ready_.notify_one();
    return true;
  }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // Consumer side: appends to `out` the chunks ready in disk order, waiting
  // up to `wait` when none is. True once every disk is finished and taken.
  bool Take(std::vector<Chunk>& out, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    auto drain = [&] {
      while (next_ < queues_.size()) {
        auto& q = queues_[next_];
        for (auto& c : q) out.push_back(std::move(c));
        q.clear();
        if (!ended_[next_]) break;
        ++next_;
      }
    };
    drain();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    waiting_ = true;
    while (out.empty() && next_ < queues_.size() && !cancelled() &&
           ready_.wait_until(lock, deadline) != std::cv_status::timeout) {
      drain();
    }
    waiting_ = false;
    drain();  // what came since the last wake-up, had it not been enough to wake for
    return next_ == queues_.size();
  }

  // Stops every worker within one chunk and joins them.
  void Cancel() {
    cancelled_ = true;
    cancelled_.notify_all();
    for (auto& t : workers_) {
      if (t.joinable()) t.join();
    }
    workers_.clear();
  }

 private:
  void Run() {
    all_made_.wait(false);
    for (;;) {
      const std::size_t taken = next_disk_.fetch_add(1);
      if (taken >= queues_.size() || cancelled()) {
        // A thread's end gives back its stack, a change of the mappings
        // that stops every processor still reading: the worker waits for
        // the end of the search instead.
        cancelled_.wait(false);
        return;
      }
      const std::size_t disk = take_order_.empty() ? taken : take_order_[taken];
      work_(disk, *this);
      bool wake = false;
      {
        std::lock_guard lock(mutex_);
        ended_[disk] = true;
        wake = waiting_ && disk == next_;
      }
      if (wake) ready_.notify_one();
    }
  }

  Work work_;
  std::vector<std::size_t> take_order_;
  std::vector<std::thread> workers_;
  std::atomic<std::size_t> next_disk_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> all_made_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::deque<Chunk>> queues_;
  std::vector<bool> ended_;
  std::size_t next_ = 0;  // the first disk not yet finished and taken
  bool waiting_ = false;  // the consumer waits in Take
  static constexpr std::size_t kWakeChunks = 8;
};

}  // namespace vu::search
