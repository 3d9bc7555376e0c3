// The disk scan's lister: each folder of the walk is opened relative to its
// parent, and the stat and attribute queries of a larger folder are shared
// with a few helper threads, which take entries from the same work as the
// caller.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

// The walk's folders, each opened relative to its parent, so that no path
// is ever handed to the kernel whole and neither depth nor length limits the
// walk. The folders used last stay open: the walk lists the children of one
// folder one after another, and a folder evicted is opened again from its
// nearest open ancestor.
class ScanLister::OpenFolders {
 public:
  ~OpenFolders() {
    for (const Kept& k : kept_) close(k.fd);
  }

  // The descriptor of `d` (kept here), or -1 with errno set. The root
  // begins a new walk.
  int Open(const ScanDir& d) {
    if (d.number == 0) {
      for (const Kept& k : kept_) close(k.fd);
      kept_.clear();
    }
    const auto n = static_cast<std::size_t>(d.number);
    if (n >= parent_.size()) {
      parent_.resize(n + 1, -1);
      name_.resize(n + 1);
    }
    parent_[n] = d.number == 0 ? -1 : d.parent;
    name_[n] = d.number == 0 ? d.path : d.name;
    return OpenNumber(d.number);
  }

 private:
  struct Kept {
    int number;
    int fd;
  };
  static constexpr std::size_t kKeep = 64;

  int OpenNumber(int n) {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].number != n) continue;
      std::rotate(kept_.begin() + static_cast<std::ptrdiff_t>(i), kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  kept_.end());  // used last
      return kept_.back().fd;
    }
    const auto at = static_cast<std::size_t>(n);
    int fd;
    if (parent_[at] < 0) {
      fd = open(name_[at].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // the root the user named
    } else {
      int parent = OpenNumber(parent_[at]);
      if (parent < 0) return -1;
      fd = openat(parent, name_[at].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return -1;
    if (kept_.size() == kKeep) {
      close(kept_.front().fd);
      kept_.erase(kept_.begin());
    }
    kept_.push_back({n, fd});
    return fd;
  }

  std::vector<int> parent_;          // by folder number; -1 for the root
  std::vector<std::string> name_;    // the name in the parent; the path for the root
  std::vector<Kept> kept_;           // least recently used first
};

ScanLister::ScanLister() = default;
ScanLister::~ScanLister() = default;

ScanOutcome ScanLister::List(const ScanDir& dir, std::vector<DirEntry>& out) {
  out.clear();
  if (!open_) open_ = std::make_unique<OpenFolders>();
  ScanOutcome r;
  const int fd = open_->Open(dir);
  if (fd < 0) {
    r.error = FromErrno(errno);
    return r;
  }
  r.opened = true;
  struct stat st;
  if (fstat(fd, &st) == 0) r.device = static_cast<std::uint64_t>(st.st_dev);
  r.error = ListWithStatAt(fd, dir.path, out, true, [this](const std::shared_ptr<DirWork>& w) {
    if (w->count < kShareFrom) return FillHere(w);
    if (!helpers_) {
      unsigned cores = std::thread::hardware_concurrency();
      helpers_ = std::make_unique<Helpers>(cores > 1 ? std::min(cores - 1, kHelpers) : 0u);
    }
    if (helpers_->Empty()) return FillHere(w);
    helpers_->Run(w);
  });
  return r;
}

}  // namespace vu::fs
