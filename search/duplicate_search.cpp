#include "search/duplicate_search.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "catalog/records.h"
#include "search/disk_pipeline.h"
#include "search/disk_reading.h"
#include "search/name_groups.h"
#include "search/reserved_memory.h"

namespace vu::search {

namespace {

// A name kept from a disk: its text (the title follows it) and directory.
// Its group lies apart, in an array of its own: putting the groups in
// order reads every name's group, and only the listed names' texts.
struct KeptName {
  const char* text;
  int dir_no;
  std::uint32_t title_size;
};

// The names kept from one disk, in room set aside at the start for as many
// as the disk has records, their texts beside them (and in blocks of their
// own once that room is full). Nothing moves once kept: the groups and the
// listing point at it.
class DiskNames {
 public:
  static constexpr std::size_t kTextRoom = 32;  // per record, set aside
  static constexpr std::size_t kSpillBlock = 64 << 10;
  static std::size_t Room(int records) {
    const auto n = static_cast<std::size_t>(std::max(0, records));
    return ReservedMemory::Stretches(GroupRoom(n) + n * (sizeof(KeptName) + kTextRoom));
  }
  void Place(char* at, int records) {
    const auto n = static_cast<std::size_t>(std::max(0, records));
    groups_ = reinterpret_cast<NameGroups::Ref*>(at);
    items_ = reinterpret_cast<KeptName*>(at + GroupRoom(n));
    text_ = at + GroupRoom(n) + n * sizeof(KeptName);
    text_end_ = at + Room(records);
  }

  std::uint32_t size() const { return size_; }
  const KeptName& operator[](std::uint32_t i) const { return items_[i]; }
  NameGroups::Ref& group(std::uint32_t i) { return groups_[i]; }
  NameGroups::Ref group(std::uint32_t i) const { return groups_[i]; }

  // At most one per record of the disk; gives the name's index.
  std::uint32_t Keep(std::string_view name, std::string_view title, int dir_no) {
    const std::size_t n = name.size() + title.size();
    if (static_cast<std::size_t>(text_end_ - text_) < n) {
      const std::size_t block = std::max(n, kSpillBlock);
      spilled_.push_back(std::make_unique<char[]>(block));
      text_ = spilled_.back().get();
      text_end_ = text_ + block;
    }
    std::copy(name.begin(), name.end(), text_);
    std::copy(title.begin(), title.end(), text_ + name.size());
    items_[size_] = {text_, dir_no, static_cast<std::uint32_t>(title.size())};
    text_ += n;
    return size_++;
  }

 private:
  // The groups' array, rounded up so that the names after it are aligned.
  static std::size_t GroupRoom(std::size_t n) {
    return (n * sizeof(NameGroups::Ref) + alignof(KeptName) - 1) / alignof(KeptName) * alignof(KeptName);
  }
  NameGroups::Ref* groups_ = nullptr;
  KeptName* items_ = nullptr;
  std::uint32_t size_ = 0;
  char* text_ = nullptr;
  char* text_end_ = nullptr;
  std::vector<std::unique_ptr<char[]>> spilled_;
};

// What a worker hands over for a run of records of one disk: the names it
// kept, already in their groups.
struct CollectedChunk {
  std::uint32_t disk = 0;
  int records = 0;                     // the records of the run, kept or not
  std::uint32_t first = 0, count = 0;  // its names in the disk's DiskNames
};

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
  std::int64_t read = 0;  // the records of the chunks taken: the reading's progress
  std::int64_t total = 0;
  std::unique_ptr<ReservedMemory> memory;  // under every disk's names
  std::vector<DiskNames> names;
  std::unique_ptr<NameGroups> groups;  // filled by the workers as they read
  DiskPipeline<CollectedChunk> pipeline;
  Phase phase = Phase::Reading;
  bool cancelled = false;
  std::vector<CollectedChunk> taken;  // every chunk counted, in the order read
  std::vector<CollectedChunk> ready;  // taken from the pipeline, those from ready_at on not yet counted
  std::size_t ready_at = 0;
  std::size_t collected = 0;
  bool all_read = false;

  // Once all is read: the groups of two or more in the order of their
  // first occurrence, each with its name and where its occurrences lie in
  // `order`, side by side in the order read, each with what its row needs,
  // so that listing reads them in one sweep.
  struct Occurrence {
    const char* title;
    std::uint32_t title_size;
    std::uint32_t disk;
    int dir_no;
  };
  struct Listed {
    const char* name;
    std::uint32_t name_size;
    std::uint32_t begin, end;
  };
  std::vector<Listed> listed;
  // Left unset until the sweep fills it: zeroing it first would be a
  // second pass over megabytes, on the window's thread.
  std::unique_ptr<Occurrence[]> order;
  std::size_t order_size = 0;
  std::size_t rows_made = 0;  // the rows of `order` listed: the comparing's progress
  // The paths PathOf has asked for, by disk: Step's and ListAll's first
  // part's; each other part of ListAll keeps its own.
  using KnownPaths = std::vector<std::vector<const std::string*>>;
  KnownPaths paths;
  std::vector<DiskFault> faults;

  void ReadDisk(std::size_t index, DiskPipeline<CollectedChunk>& out) {
    DiskReading& disk = disks[index];
    if (!disk.Open(store, request.disks[index])) return;
    DiskNames& kept = names[index];
    catalog::FileRecord record;
    CollectedChunk chunk;
    chunk.disk = static_cast<std::uint32_t>(index);
    NameGroups::Adder adder(*groups);
    const auto keep = [&](std::string_view name, std::string_view title, int dir_no) {
      const std::uint32_t i = kept.Keep(name, title, dir_no);
      adder.Add(std::string_view(kept[i].text, name.size()), &kept.group(i));
    };
    disk.ForEachRecord(
        [&](const DiskReading::Record& at) {
          if (at.wide) {
            const std::string_view name = at.wide->FileName(at.n);
            if (browse::DuplicateSearchChecks(request.mode, request.masks, name)) {
              keep(name, at.wide->FileTitle(at.n), at.wide->DirNo(at.n));
            }
            return catalog::Status::Ok();
          }
          catalog::Status s = catalog::DecodeFileRecord(at.bytes, record);
          if (s && browse::DuplicateSearchChecks(request.mode, request.masks, record.Name)) {
            keep(record.Name, record.Title, record.DirNo);
          }
          return s;
        },
        [&](int records) {
          chunk.records = records;
          chunk.count = kept.size() - chunk.first;
          adder.Flush();
          if (!out.Push(index, CollectedChunk(chunk))) return false;
          chunk.first = kept.size();
          return !out.cancelled();
        });
    // Its block buffer goes back to the worker's heap for the next disk's,
    // rather than each disk clearing fresh pages for one.
    disk.ReleaseRecords();
  }

  // The groups of two or more in the order of their first occurrence, and
  // their occurrences side by side, so that listing reads them in one
  // sweep rather than hopping through the occurrences of all names.
  void Order() {
    // Which groups have two or more, a bit each: small enough to stay in
    // the cache while the sweep below asks it for every name.
    std::vector<std::vector<std::uint64_t>> listed_bits(NameGroups::kShards);
    std::size_t rows = 0;
    for (std::uint32_t s = 0; s < NameGroups::kShards; ++s) {
      const auto shard = groups->groups(s);
      listed_bits[s].assign(shard.size() / 64 + 1, 0);
      for (std::uint32_t i = 0; i < shard.size(); ++i) {
        if (shard[i].count < 2) continue;
        rows += shard[i].count;
        listed_bits[s][i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
    if (rows >= kMet) throw std::bad_alloc();  // more than `order` can place
    order = std::make_unique_for_overwrite<Occurrence[]>(rows);
    order_size = rows;
    // The sweep meets the groups in the order of their first occurrence:
    // each is given its room at the first, and from then on its count holds
    // where its next occurrence goes.
    std::uint32_t at = 0;
    for (const CollectedChunk& chunk : taken) {
      const DiskNames& kept = names[chunk.disk];
      for (std::uint32_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
        const NameGroups::Ref r = kept.group(i);
        if ((listed_bits[r.shard()][r.index() / 64] >> (r.index() % 64) & 1) == 0) continue;
        NameGroups::Group& g = (*groups)[r];
        if ((g.count & kMet) == 0) {
          listed.push_back({g.name, g.name_size, at, at + g.count});
          at += g.count;
          g.count = kMet | listed.back().begin;
        }
        const KeptName& k = kept[i];
        order[g.count++ & ~kMet] = {k.text + g.name_size, k.title_size, chunk.disk, k.dir_no};
      }
    }
  }
  static constexpr std::uint32_t kMet = std::uint32_t{1} << 31;

  // Directory `dir_no` of disk `disk`, asked of the disk once for each
  // `paths`, so that DiskReading's lock is seldom taken.
  const std::string& PathOf(KnownPaths& paths, std::uint32_t disk, int dir_no) {
    constexpr int kKept = 1 << 16;
    if (dir_no < 0 || dir_no >= kKept) return disks[disk].Path(dir_no);
    auto& known = paths[disk];
    if (known.size() <= static_cast<std::size_t>(dir_no)) known.resize(static_cast<std::size_t>(dir_no) + 1, nullptr);
    if (!known[dir_no]) known[dir_no] = &disks[disk].Path(dir_no);
    return *known[dir_no];
  }

  // The row of occurrence `o` of the group named `name`. The group's copy
  // of the name is in the cache already; each occurrence's title lies with
  // its own disk's names.
  template <class Row>
  void MakeRow(KnownPaths& known, std::string_view name, const Occurrence& o, Row& row) {
    row(name, std::string_view(request.disks[o.disk].name), std::string_view(PathOf(known, o.disk, o.dir_no)),
        std::string_view(o.title, o.title_size));
  }

  // Rows `from` to `to` (of order_size), in order, their directories
  // looked up through `known`.
  template <class Row>
  void ListRange(KnownPaths& known, std::uint32_t from, std::uint32_t to, Row row) {
    // The group of row `from`: the last to begin at or before it.
    auto g = std::upper_bound(listed.begin(), listed.end(), from,
                              [](std::uint32_t r, const Listed& l) { return r < l.begin; });
    constexpr std::uint32_t kAhead = 8;
    for (std::uint32_t r = from; r < to; ++r) {
      if (r == g[-1].end) ++g;
      if (r + kAhead < to) __builtin_prefetch(order[r + kAhead].title);
      MakeRow(known, std::string_view(g[-1].name, g[-1].name_size), order[r], row);
    }
  }

  void Finish() {
    rows_made = order_size;
    phase = Phase::Finished;
    faults = FaultsOf(disks);
  }
};

DuplicateSearch::DuplicateSearch() : state_(std::make_unique<State>()) {}
DuplicateSearch::~DuplicateSearch() { Cancel(); }

std::unique_ptr<DuplicateSearch> DuplicateSearch::Start(const catalog::CatalogStore& store, DuplicateSearchRequest request) {
  std::unique_ptr<DuplicateSearch> search(new DuplicateSearch);
  State& st = *search->state_;
  st.store = store;
  for (const auto& d : request.disks) st.total += std::max(0, d.file_count);
  st.disks.resize(request.disks.size());
  st.paths.resize(request.disks.size());
  st.request = std::move(request);
  // Room for as many names as there are records, the table's and each
  // disk's, taken at once: nothing grows (no long step while a window
  // waits), and pages are taken only as they fill.
  std::size_t room = 0;
  for (const auto& d : st.request.disks) room += DiskNames::Room(d.file_count);
  st.memory = std::make_unique<ReservedMemory>(room);
  st.names.resize(st.request.disks.size());
  room = 0;
  for (std::size_t i = 0; i < st.names.size(); ++i) {
    st.names[i].Place(st.memory->data() + room, st.request.disks[i].file_count);
    room += DiskNames::Room(st.request.disks[i].file_count);
  }
  st.groups = std::make_unique<NameGroups>(static_cast<std::size_t>(st.total));
  st.pipeline.Start(st.request.disks.size(), st.request.threads,
                    [&st](std::size_t disk, DiskPipeline<CollectedChunk>& p) { st.ReadDisk(disk, p); });
  return search;
}

SearchStep DuplicateSearch::Step(std::size_t max_names, std::chrono::milliseconds wait) {
  std::vector<SearchRow> rows;
  SearchStep step = Step(max_names, wait, [&rows](std::string_view name, std::string_view disk,
                                                  std::string_view directory, std::string_view title) {
    rows.push_back({std::string(name), std::string(disk), std::string(directory), std::string(title)});
  });
  step.rows = std::move(rows);
  return step;
}

SearchStep DuplicateSearch::Step(std::size_t max_names, std::chrono::milliseconds wait, const RowTexts& each) {
  State& st = *state_;
  SearchStep step;
  if (st.cancelled) return step;
  if (st.phase == Phase::Reading) {
    // The workers have put each chunk's names in their groups already;
    // the chunks are still counted a slice at a time, so that the window
    // shows the reading's progress as it goes.
    if (st.ready_at == st.ready.size() && !st.all_read) {
      st.ready.clear();
      st.ready_at = 0;
      st.all_read = st.pipeline.Take(st.ready, wait);
    }
    for (std::size_t names = 0; st.ready_at < st.ready.size() && names < max_names; ++st.ready_at) {
      const CollectedChunk& c = st.ready[st.ready_at];
      names += c.count;
      st.read += c.records;
      st.collected += c.count;
      st.taken.push_back(c);
    }
    if (!st.all_read || st.ready_at < st.ready.size()) {
      step.progress = {std::min(st.read, st.total), st.total};
      return step;
    }
    st.Order();
    st.phase = Phase::Comparing;
    step.progress = {0, static_cast<std::int64_t>(st.order_size)};
    return step;
  }
  if (st.phase == Phase::Comparing) {
    const std::size_t to = std::min(st.order_size, st.rows_made + std::max<std::size_t>(1, max_names));
    st.ListRange(st.paths, static_cast<std::uint32_t>(st.rows_made), static_cast<std::uint32_t>(to), each);
    st.rows_made = to;
    if (st.rows_made == st.order_size) st.Finish();
  }
  step.finished = st.phase == Phase::Finished;
  step.progress = {static_cast<std::int64_t>(st.rows_made), static_cast<std::int64_t>(st.order_size)};
  return step;
}

void DuplicateSearch::ListAll(std::size_t parts, const PartRowTexts& each, const std::function<void()>& round_end,
                              std::size_t round_rows) {
  State& st = *state_;
  if (st.cancelled || st.phase != Phase::Comparing || st.rows_made > 0) return;
  // Parts of a few thousand rows at least: a thread costs about as much.
  constexpr std::size_t kLeastRows = 4096;
  round_rows = std::max<std::size_t>(1, round_rows);
  for (std::size_t first = 0; first < st.order_size; first += round_rows) {
    const std::size_t rows = std::min(round_rows, st.order_size - first);
    const std::size_t n = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(1, rows / kLeastRows));
    const auto bound = [&](std::size_t p) { return static_cast<std::uint32_t>(first + rows * p / n); };
    std::vector<std::thread> others;
    for (std::size_t p = 1; p < n; ++p) {
      others.emplace_back([&st, &each, p, from = bound(p), to = bound(p + 1)] {
        State::KnownPaths known(st.disks.size());
        st.ListRange(known, from, to, [&](auto... texts) { each(p, texts...); });
      });
    }
    st.ListRange(st.paths, bound(0), bound(1), [&](auto... texts) { each(0, texts...); });
    for (auto& t : others) t.join();
    if (round_end) round_end();
  }
  st.Finish();
}

void DuplicateSearch::Cancel() {
  state_->pipeline.Cancel();
  state_->cancelled = true;
}

DuplicateSearch::Phase DuplicateSearch::phase() const { return state_->phase; }
std::size_t DuplicateSearch::collected() const { return state_->collected; }
const std::vector<DiskFault>& DuplicateSearch::faults() const { return state_->faults; }

}  // namespace vu::search
