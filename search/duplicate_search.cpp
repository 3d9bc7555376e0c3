#include "search/duplicate_search.h"

#include <sys/mman.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "catalog/records.h"
#include "search/disk_pipeline.h"
#include "search/disk_reading.h"

namespace vu::search {

namespace {

// The names a worker kept from a run of records of one disk: their texts
// in one buffer, each with its hash, worked out by the worker.
struct CollectedChunk {
  struct Item {
    std::uint32_t name_at, name_size, title_at, title_size;
    int dir_no;
    std::size_t hash;
  };
  std::uint32_t disk = 0;
  int records = 0;  // the records of the run, kept or not
  std::string bytes;
  std::vector<Item> items;

  // Room for a run's names at once, so that a chunk never grows by copies.
  void Reserve() {
    items.reserve(DiskReading::kRunRecords);
    bytes.reserve(DiskReading::kRunRecords * 24);
  }
  std::string_view Text(std::uint32_t at, std::uint32_t size) const { return std::string_view(bytes).substr(at, size); }
  void Add(std::string_view name, std::string_view title, int dir_no) {
    const auto at = static_cast<std::uint32_t>(bytes.size());
    bytes.append(name).append(title);
    items.push_back({at, static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(at + name.size()),
                     static_cast<std::uint32_t>(title.size()), dir_no, std::hash<std::string_view>{}(name)});
  }
};

// Asks for huge pages under a large table about to be filled: a few
// faults instead of one for every 4 KiB, which the workers, faulting their
// own pages, would otherwise wait on. Only the part of whole 2 MiB pages
// inside the table can take them; nothing changes where the system says no.
void AdviseHugePages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

catalog::Status Compiled(const browse::PatternList& list, DuplicateSearchRequest& request) {
  request.mode = list.mode;
  return browse::MaskSet::Compile(list.patterns, request.masks);
}

}  // namespace

catalog::Status LoadDuplicateOptions(const catalog::CatalogStore& store, DuplicateSearchRequest& request) {
  browse::PatternList list;
  if (catalog::Status s = browse::ReadPatternList(store, browse::MaskFile::Duplicate, list); !s) return s;
  return Compiled(list, request);
}

catalog::Status LoadDuplicateOptionsFile(const std::string& path, DuplicateSearchRequest& request) {
  std::string bytes;
  if (catalog::Status s = catalog::ReadCatalogFile(path, path, bytes); !s) return s;
  browse::PatternList list;
  if (catalog::Status s = browse::ParsePatternFile(bytes, list); !s) {
    s.error = path + ": " + s.error;
    return s;
  }
  return Compiled(list, request);
}

struct DuplicateSearch::State {
  catalog::CatalogStore store{"."};
  DuplicateSearchRequest request;
  std::vector<DiskReading> disks;
  std::int64_t read = 0;  // the records of the chunks gathered: the reading's progress
  std::int64_t total = 0;
  DiskPipeline<CollectedChunk> pipeline;
  Phase phase = Phase::Reading;
  bool cancelled = false;
  // Every chunk taken from the pipeline, kept to the end: the names and
  // titles stay in them. Those before taken_at are gathered.
  std::deque<CollectedChunk> taken;
  std::size_t taken_at = 0;
  bool all_read = false;

  // Every collected name once (its text in its first chunk) with how many
  // occurrences it has; every occurrence with its group; an open-addressing
  // table from a name's hash to its group. Once all is read, `order` holds
  // the occurrences of each group of two or more together, in the order
  // read, a group's ending before `end`.
  struct Group {
    std::size_t hash = 0;
    std::uint32_t chunk = 0, name_at = 0, name_size = 0;
    std::uint32_t count = 0, end = 0;
  };
  struct Occurrence {
    std::uint32_t group = 0;
    std::uint32_t disk = 0;
    int dir_no = 0;
    std::uint32_t chunk = 0;
    std::uint32_t title_at = 0, title_size = 0;
  };
  std::vector<Group> groups;
  // Each slot: the hash's upper half, then group + 1; 0 for an empty slot.
  std::vector<std::uint64_t> table;
  std::vector<Occurrence> occurrences;
  std::vector<std::uint32_t> order;
  // Groups are numbered in the order of their first occurrence, the order
  // they are listed in: the comparing walks them in turn.
  std::uint32_t next_group = 0;
  std::size_t compare_at = 0;  // the occurrences of the groups walked: the progress
  std::uint32_t list_at = 0, list_end = 0;  // the rows of a group being listed, in `order`
  std::vector<DiskFault> faults;

  std::string_view NameOf(const Group& g) const { return taken[g.chunk].Text(g.name_at, g.name_size); }

  static std::uint64_t Slot(std::size_t hash, std::uint32_t group) {
    return (static_cast<std::uint64_t>(hash >> 32) << 32) | (group + 1);
  }
  static bool Tagged(std::uint64_t slot, std::size_t hash) { return (slot >> 32) == (static_cast<std::uint64_t>(hash) >> 32); }

  // Room for `names` names at half load.
  void Reserve(std::size_t names) {
    std::size_t size = 1024;
    while (size < names * 2) size *= 2;
    if (size <= table.size()) return;
    std::vector<std::uint64_t> bigger;
    bigger.reserve(size);
    AdviseHugePages(bigger.data(), size * sizeof bigger[0]);
    bigger.resize(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
      std::size_t i = groups[g].hash & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = Slot(groups[g].hash, g);
    }
    table = std::move(bigger);
  }

  // The lookups of names further on, started ahead in three stages, each
  // when the one before it has had time to arrive: the slot, the group it
  // names, then that group's text.
  void Prefetch(std::size_t hash) const { __builtin_prefetch(&table[hash & (table.size() - 1)]); }
  const Group* SlotGroup(std::size_t hash) const {
    const std::uint64_t slot = table[hash & (table.size() - 1)];
    return slot != 0 && Tagged(slot, hash) ? &groups[static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1] : nullptr;
  }
  void PrefetchGroup(std::size_t hash) const {
    if (const Group* g = SlotGroup(hash)) __builtin_prefetch(g);
  }
  void PrefetchName(std::size_t hash) const {
    if (const Group* g = SlotGroup(hash)) __builtin_prefetch(taken[g->chunk].bytes.data() + g->name_at);
  }

  std::uint32_t GroupOf(std::uint32_t chunk, const CollectedChunk::Item& item) {
    const std::string_view name = taken[chunk].Text(item.name_at, item.name_size);
    const std::size_t hash = item.hash;
    if ((groups.size() + 1) * 2 > table.size()) Reserve(groups.size() + 1);
    const std::size_t mask = table.size() - 1;
    std::size_t i = hash & mask;
    for (; table[i] != 0; i = (i + 1) & mask) {
      if (!Tagged(table[i], hash)) continue;
      const auto id = static_cast<std::uint32_t>(table[i] & 0xFFFFFFFFu) - 1;
      const Group& g = groups[id];
      if (g.hash == hash && NameOf(g) == name) return id;
    }
    const auto id = static_cast<std::uint32_t>(groups.size());
    Group g;
    g.hash = hash;
    g.chunk = chunk;
    g.name_at = item.name_at;
    g.name_size = item.name_size;
    groups.push_back(g);
    table[i] = Slot(hash, id);
    return id;
  }

  void ReadDisk(std::size_t index, DiskPipeline<CollectedChunk>& out) {
    DiskReading& disk = disks[index];
    if (!disk.Open(store, request.disks[index])) return;
    catalog::FileRecord record;
    CollectedChunk kept;
    kept.Reserve();
    kept.disk = static_cast<std::uint32_t>(index);
    disk.ForEachRecord(
        [&](const DiskReading::Record& at) {
          if (at.wide) {
            const std::string_view name = at.wide->FileName(at.n);
            if (browse::DuplicateSearchChecks(request.mode, request.masks, name)) {
              kept.Add(name, at.wide->FileTitle(at.n), at.wide->DirNo(at.n));
            }
            return catalog::Status::Ok();
          }
          catalog::Status s = catalog::DecodeFileRecord(at.bytes, record);
          if (s && browse::DuplicateSearchChecks(request.mode, request.masks, record.Name)) {
            kept.Add(record.Name, record.Title, record.DirNo);
          }
          return s;
        },
        [&](int records) {
          kept.records = records;
          if (!out.Push(index, std::move(kept))) return false;
          kept = CollectedChunk{};
          kept.Reserve();
          kept.disk = static_cast<std::uint32_t>(index);
          return !out.cancelled();
        });
  }

  void Gather(std::uint32_t at) {
    const CollectedChunk& chunk = taken[at];
    constexpr std::size_t kAhead = 16;
    const std::size_t n = chunk.items.size();
    for (std::size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) Prefetch(chunk.items[k + kAhead].hash);
      if (k + kAhead / 2 < n) PrefetchGroup(chunk.items[k + kAhead / 2].hash);
      if (k + kAhead / 4 < n) PrefetchName(chunk.items[k + kAhead / 4].hash);
      const auto& item = chunk.items[k];
      const std::uint32_t id = GroupOf(at, item);
      occurrences.push_back({id, chunk.disk, item.dir_no, at, item.title_at, item.title_size});
      ++groups[id].count;
    }
  }

  // The occurrences of every group of two or more side by side, so that
  // listing reads them in one sweep rather than hopping through the
  // occurrences of all names.
  void Order() {
    std::uint32_t at = 0;
    for (Group& g : groups) {
      g.end = at;
      if (g.count >= 2) at += g.count;
    }
    order.resize(at);
    constexpr std::size_t kAhead = 16;
    const std::size_t n = occurrences.size();
    for (std::size_t o = 0; o < n; ++o) {
      if (o + kAhead < n) __builtin_prefetch(&groups[occurrences[o + kAhead].group]);
      Group& g = groups[occurrences[o].group];
      if (g.count >= 2) order[g.end++] = static_cast<std::uint32_t>(o);
    }
  }

  // Lists from next_group on until about `max` names are examined or
  // `max` rows made; a group cut there goes on at the next call.
  void List(std::size_t max, std::vector<SearchRow>& rows) {
    max = std::max<std::size_t>(1, max);
    constexpr std::uint32_t kAhead = 8;
    for (std::size_t examined = 0; rows.size() < max;) {
      if (list_at == list_end) {
        if (next_group == groups.size() || examined >= max) return;
        const Group& g = groups[next_group++];
        compare_at += g.count;
        examined += g.count;
        if (g.count < 2) continue;
        list_at = g.end - g.count;
        list_end = g.end;
      }
      if (list_at + kAhead < list_end) __builtin_prefetch(&occurrences[order[list_at + kAhead]]);
      const Occurrence& occ = occurrences[order[list_at++]];
      rows.push_back({std::string(NameOf(groups[occ.group])), request.disks[occ.disk].name,
                      disks[occ.disk].Path(occ.dir_no), std::string(taken[occ.chunk].Text(occ.title_at, occ.title_size))});
    }
  }

  bool listed_all() const { return next_group == groups.size() && list_at == list_end; }
};

DuplicateSearch::DuplicateSearch() : state_(std::make_unique<State>()) {}
DuplicateSearch::~DuplicateSearch() { Cancel(); }

std::unique_ptr<DuplicateSearch> DuplicateSearch::Start(const catalog::CatalogStore& store, DuplicateSearchRequest request) {
  std::unique_ptr<DuplicateSearch> search(new DuplicateSearch);
  State& st = *search->state_;
  st.store = store;
  for (const auto& d : request.disks) st.total += std::max(0, d.file_count);
  st.disks.resize(request.disks.size());
  st.request = std::move(request);
  // Room for as many names as there are records: the tables never move
  // as they fill (no long step while a window waits), and pages are taken
  // only as they fill.
  st.occurrences.reserve(static_cast<std::size_t>(st.total));
  st.groups.reserve(static_cast<std::size_t>(st.total));
  AdviseHugePages(st.occurrences.data(), st.occurrences.capacity() * sizeof st.occurrences[0]);
  AdviseHugePages(st.groups.data(), st.groups.capacity() * sizeof st.groups[0]);
  st.Reserve(static_cast<std::size_t>(st.total));
  st.pipeline.Start(st.request.disks.size(), st.request.threads,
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
      std::vector<CollectedChunk> ready;
      st.all_read = st.pipeline.Take(ready, wait);
      for (auto& c : ready) st.taken.push_back(std::move(c));
    }
    for (std::size_t names = 0; st.taken_at < st.taken.size() && names < max_names; ++st.taken_at) {
      names += st.taken[st.taken_at].items.size();
      st.read += st.taken[st.taken_at].records;
      st.Gather(static_cast<std::uint32_t>(st.taken_at));
    }
    if (!st.all_read || st.taken_at < st.taken.size()) {
      step.progress = {std::min(st.read, st.total), st.total};
      return step;
    }
    st.Order();
    st.phase = Phase::Comparing;
    step.progress = {0, static_cast<std::int64_t>(st.occurrences.size())};
    return step;
  }
  if (st.phase == Phase::Comparing) {
    st.List(max_names, step.rows);
    if (st.listed_all()) {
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
