#include "search/duplicate_search.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "catalog/records.h"
#include "search/disk_pipeline.h"
#include "search/disk_reading.h"

namespace vu::search {

namespace {

constexpr int kChunkRecords = 1024;
constexpr std::uint32_t kNone = UINT32_MAX;

// A name kept by the options, as a worker hands it over.
struct Collected {
  std::string name;
  std::string title;
  int dir_no = 0;
};
struct CollectedChunk {
  std::uint32_t disk = 0;
  std::vector<Collected> names;
};

catalog::Status Compiled(const browse::PatternList& list, DuplicateSearchSpec& spec) {
  spec.mode = list.mode;
  return browse::MaskSet::Compile(list.patterns, spec.masks);
}

}  // namespace

catalog::Status LoadDuplicateOptions(const catalog::CatalogStore& store, DuplicateSearchSpec& spec) {
  browse::PatternList list;
  if (catalog::Status s = browse::ReadPatternList(store, browse::MaskFile::Duplicate, list); !s) return s;
  return Compiled(list, spec);
}

catalog::Status LoadDuplicateOptionsFile(const std::string& path, DuplicateSearchSpec& spec) {
  std::string bytes;
  if (catalog::Status s = catalog::ReadCatalogFile(path, path, bytes); !s) return s;
  browse::PatternList list;
  if (catalog::Status s = browse::ParsePatternFile(bytes, list); !s) {
    s.error = path + ": " + s.error;
    return s;
  }
  return Compiled(list, spec);
}

struct DuplicateSearch::State {
  catalog::CatalogStore store{"."};
  DuplicateSearchSpec spec;
  std::vector<DiskReading> disks;
  std::atomic<std::int64_t> read{0};
  std::int64_t total = 0;
  DiskPipeline<CollectedChunk> pipeline;
  Phase phase = Phase::Reading;
  bool cancelled = false;
  std::vector<CollectedChunk> taken;  // from the pipeline, gathered up to taken_at
  std::size_t taken_at = 0;
  bool all_read = false;

  // Every collected name once, with its first and last occurrence and how
  // many there are; every occurrence with its group and the next of it.
  struct Group {
    const std::string* name = nullptr;
    std::uint32_t first = kNone, last = kNone, count = 0;
    bool listed = false;
  };
  struct Occurrence {
    std::uint32_t group = 0;
    std::uint32_t disk = 0;
    std::uint32_t next = kNone;
    int dir_no = 0;
    std::string title;
  };
  std::unordered_map<std::string, std::uint32_t> group_of;
  std::vector<Group> groups;
  std::vector<Occurrence> occurrences;
  std::size_t compare_at = 0;
  std::vector<DiskFault> faults;

  void ReadDisk(std::size_t index, DiskPipeline<CollectedChunk>& out) {
    DiskReading& disk = disks[index];
    if (!disk.Open(store, spec.disks[index])) return;
    catalog::FileRecord record;
    std::vector<Collected> kept;
    const int last = disk.readable();
    for (int first = 1; first <= last; first += kChunkRecords) {
      const int end = std::min(last, first + kChunkRecords - 1);
      int n = first;
      for (; n <= end; ++n) {
        const char* bytes = nullptr;
        catalog::Status s = disk.records().ReadBytes(n, bytes);
        if (s) s = catalog::DecodeFileRecord(bytes, record);
        if (!s) {
          disk.NoteFault(s.error + " (" + std::to_string(n) + " 件目)");
          break;
        }
        if (!browse::DuplicateSearchChecks(spec.mode, spec.masks, record.Name)) continue;
        kept.push_back({record.Name, record.Title, record.DirNo});
      }
      read.fetch_add(n - first, std::memory_order_relaxed);
      if (!kept.empty() && !out.Push(index, {static_cast<std::uint32_t>(index), std::move(kept)})) return;
      kept.clear();
      if (n <= end || out.cancelled()) return;
    }
  }

  void Gather(CollectedChunk& chunk) {
    const std::uint32_t disk = chunk.disk;
    for (auto& c : chunk.names) {
      auto [it, added] = group_of.try_emplace(std::move(c.name), static_cast<std::uint32_t>(groups.size()));
      if (added) {
        groups.push_back({});
        groups.back().name = &it->first;
      }
      const auto at = static_cast<std::uint32_t>(occurrences.size());
      Group& g = groups[it->second];
      occurrences.push_back({it->second, disk, kNone, c.dir_no, std::move(c.title)});
      if (g.last != kNone) occurrences[g.last].next = at;
      if (g.first == kNone) g.first = at;
      g.last = at;
      ++g.count;
    }
  }

  void List(std::size_t max_names, std::vector<SearchRow>& rows) {
    const std::size_t end = std::min(occurrences.size(), compare_at + std::max<std::size_t>(1, max_names));
    for (; compare_at < end; ++compare_at) {
      Group& g = groups[occurrences[compare_at].group];
      if (g.count < 2 || g.listed) continue;
      g.listed = true;
      for (std::uint32_t o = g.first; o != kNone; o = occurrences[o].next) {
        Occurrence& occ = occurrences[o];
        rows.push_back({*g.name, spec.disks[occ.disk].name, disks[occ.disk].Path(occ.dir_no), std::move(occ.title)});
      }
    }
  }
};

DuplicateSearch::DuplicateSearch() : state_(std::make_unique<State>()) {}
DuplicateSearch::~DuplicateSearch() { Cancel(); }

std::unique_ptr<DuplicateSearch> DuplicateSearch::Start(const catalog::CatalogStore& store, DuplicateSearchSpec spec) {
  std::unique_ptr<DuplicateSearch> search(new DuplicateSearch);
  State& st = *search->state_;
  st.store = store;
  for (const auto& d : spec.disks) st.total += std::max(0, d.file_count);
  st.disks.resize(spec.disks.size());
  st.spec = std::move(spec);
  st.group_of.reserve(static_cast<std::size_t>(std::min<std::int64_t>(st.total, 1 << 24)));
  st.pipeline.Start(st.spec.disks.size(), st.spec.threads,
                    [&st](std::size_t disk, DiskPipeline<CollectedChunk>& p) { st.ReadDisk(disk, p); });
  return search;
}

SearchStep DuplicateSearch::Step(std::size_t max_names, std::chrono::milliseconds wait) {
  State& st = *state_;
  SearchStep step;
  if (st.cancelled) return step;
  if (st.phase == Phase::Reading) {
    // The names gathered a slice at a time, so the window's tick stays short.
    if (st.taken_at == st.taken.size() && !st.all_read) {
      st.taken.clear();
      st.taken_at = 0;
      st.all_read = st.pipeline.Take(st.taken, wait);
    }
    for (std::size_t names = 0; st.taken_at < st.taken.size() && names < max_names; ++st.taken_at) {
      names += st.taken[st.taken_at].names.size();
      st.Gather(st.taken[st.taken_at]);
    }
    if (!st.all_read || st.taken_at < st.taken.size()) {
      step.progress = {std::min(st.read.load(), st.total), st.total};
      return step;
    }
    st.phase = Phase::Comparing;
    step.progress = {0, static_cast<std::int64_t>(st.occurrences.size())};
    return step;
  }
  if (st.phase == Phase::Comparing) {
    st.List(max_names, step.rows);
    if (st.compare_at == st.occurrences.size()) {
      st.phase = Phase::Finished;
      st.faults = FaultsOf(st.disks);
    }
  }
  step.finished = st.phase == Phase::Finished;
  step.progress = {static_cast<std::int64_t>(st.compare_at), static_cast<std::int64_t>(st.occurrences.size())};
  return step;
}

void DuplicateSearch::Cancel() {
  state_->pipeline.Cancel();
  state_->cancelled = true;
}

DuplicateSearch::Phase DuplicateSearch::phase() const { return state_->phase; }
std::size_t DuplicateSearch::collected() const { return state_->occurrences.size(); }
const std::vector<DiskFault>& DuplicateSearch::faults() const { return state_->faults; }

}  // namespace vu::search
