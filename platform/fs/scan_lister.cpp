// The disk scan's lister: the stat and attribute queries of a larger
// directory are shared with a few helper threads, which take entries from the
// same work as the caller.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace vu::fs {

namespace {

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long a thread that ran out of work keeps looking before it sleeps: the
// next directory of a scan usually comes sooner, and waking a sleeping thread
// costs more than the entries of a small directory.
constexpr auto kSpinFor = std::chrono::microseconds(50);

// Spins, then sleeps, until `value` no longer holds `old`.
template <class T>
T AwaitChange(const std::atomic<T>& value, T old) {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned n = 0;; ++n) {
    T now = value.load();
    if (now != old) return now;
    if (n % 64 == 63 && std::chrono::steady_clock::now() > until) {
      value.wait(old);
    } else {
      CpuRelax();
    }
  }
}

}  // namespace

// Helper threads that wait for a directory's work and take entries from it
// alongside the caller.
class ScanLister::Helpers {
 public:
  explicit Helpers(unsigned n) {
    try {
      for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      // Fewer helpers than asked for (or none) still list correctly.
    }
  }
  ~Helpers() {
    quit_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (auto& t : threads_) t.join();
  }
  bool Empty() const { return threads_.empty(); }

  void Run(const std::shared_ptr<DirWork>& w) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      work_ = w;
    }
    generation_.fetch_add(1);
    generation_.notify_all();
    FillEntries(*w);
    // Entries the helpers have taken may still be in progress.
    for (std::size_t done = w->done.load(); done < w->count;) done = AwaitChange(w->done, done);
    std::lock_guard<std::mutex> lock(mu_);
    work_.reset();
  }

 private:
  void Loop() {
    unsigned seen = 0;
    for (;;) {
      seen = AwaitChange(generation_, seen);
      if (quit_.load()) return;
      std::shared_ptr<DirWork> w;
      {
        std::lock_guard<std::mutex> lock(mu_);
        w = work_;
      }
      if (w) FillEntries(*w);
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::shared_ptr<DirWork> work_;
  std::atomic<unsigned> generation_{0};
  std::atomic<bool> quit_{false};
};

ScanLister::ScanLister() = default;
ScanLister::~ScanLister() = default;

FsError ScanLister::List(const std::string& dir, std::vector<DirEntry>& out) {
  return ListWithStat(dir, out, true, [this](const std::shared_ptr<DirWork>& w) {
    if (w->count < kShareFrom) return FillHere(w);
    if (!helpers_) {
      unsigned cores = std::thread::hardware_concurrency();
      helpers_ = std::make_unique<Helpers>(cores > 1 ? std::min(cores - 1, kHelpers) : 0u);
    }
    if (helpers_->Empty()) return FillHere(w);
    helpers_->Run(w);
  });
}

}  // namespace vu::fs
