#include "search/name_groups.h"

#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <new>

namespace vu::search {

namespace {

// The hash's top bits choose the shard, its low bits the slot within it.
constexpr int kShardShift = 58;
static_assert((std::uint64_t{1} << (64 - kShardShift)) == NameGroups::kShards);
static_assert((std::uint64_t{NameGroups::kShards} << NameGroups::Ref::kIndexBits) == std::uint64_t{1} << 32);

std::uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
std::uint32_t ShardOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> kShardShift); }
std::uint64_t Slot(std::uint64_t hash, std::uint32_t index) { return (hash >> 32 << 32) | (index + std::uint64_t{1}); }
bool Tagged(std::uint64_t slot, std::uint64_t hash) { return (slot >> 32) == (hash >> 32); }

}  // namespace

NameGroups::NameGroups(std::size_t names) : shards_(std::make_unique<Shard[]>(kShards)) {
  // A shard's share of the names and a quarter more, its slots at most
  // three quarters full.
  const std::size_t share = std::min<std::size_t>(names / kShards + names / kShards / 4 + 16, Ref::kMostIndex / 2);
  std::size_t slots = 32;
  while (slots * 3 < share * 4) slots *= 2;
  const std::size_t slot_bytes = slots * sizeof(std::uint64_t);
  const std::size_t stretch = ReservedMemory::Stretches(slot_bytes + share * sizeof(Group));
  memory_ = std::make_unique<ReservedMemory>(stretch * kShards);
  stretch_ = stretch;
  slot_bytes_ = slot_bytes;
  char* base = memory_->data();
  for (std::uint32_t s = 0; s < kShards; ++s) {
    Shard& shard = shards_[s];
    char* at = base + s * stretch;
    shard.slots = reinterpret_cast<std::uint64_t*>(at);
    shard.mask = slots - 1;
    shard.groups = reinterpret_cast<Group*>(at + slot_bytes);
    shard.capacity = static_cast<std::uint32_t>(share);
  }
}

NameGroups::~NameGroups() = default;

void NameGroups::PrepareSlots() {
  // The slots are read before they are written: their pages are written at
  // once rather than each mapped twice, first for reading. Each shard's by
  // one worker, those that begin at the same time sharing them; a shard
  // taken before its turn is merely mapped page by page, as it would be.
  for (std::uint32_t s; (s = next_prepared_.load(std::memory_order_relaxed)) < kShards;) {
    if (!next_prepared_.compare_exchange_weak(s, s + 1, std::memory_order_relaxed)) continue;
    (void)::madvise(memory_->data() + s * stretch_, slot_bytes_, MADV_POPULATE_WRITE);
  }
}

void NameGroups::GrowSlots(Shard& shard) {
  const std::size_t size = (shard.mask + 1) * 2;
  std::vector<std::uint64_t> bigger(size, 0);
  for (std::uint32_t id = 0; id < shard.size; ++id) {
    const Group& g = shard.groups[id];
    const std::uint64_t hash = Hash(std::string_view(g.name, g.name_size));
    std::size_t i = hash & (size - 1);
    while (bigger[i] != 0) i = (i + 1) & (size - 1);
    bigger[i] = Slot(hash, id);
  }
  shard.grown_slots = std::move(bigger);
  shard.slots = shard.grown_slots.data();
  shard.mask = size - 1;
}

void NameGroups::GrowGroups(Shard& shard) {
  // A shard's groups beyond what a Ref can name would take some 64 GiB
  // for the table alone: as good as memory running out.
  if (shard.capacity > Ref::kMostIndex / 2) throw std::bad_alloc();
  std::vector<Group> bigger(shard.groups, shard.groups + shard.size);
  bigger.resize(std::size_t{shard.capacity} * 2);
  shard.grown_groups = std::move(bigger);
  shard.groups = shard.grown_groups.data();
  shard.capacity = static_cast<std::uint32_t>(shard.grown_groups.size());
}

std::uint32_t NameGroups::Find(Shard& shard, std::uint64_t hash, std::string_view text) {
  if ((std::size_t{shard.size} + 1) * 4 > (shard.mask + 1) * 3) GrowSlots(shard);
  for (std::size_t i = hash & shard.mask;; i = (i + 1) & shard.mask) {
    const std::uint64_t slot = shard.slots[i];
    if (slot == 0) {
      if (shard.size == shard.capacity) GrowGroups(shard);
      const std::uint32_t id = shard.size++;
      shard.groups[id] = {text.data(), static_cast<std::uint32_t>(text.size()), 1};
      shard.slots[i] = Slot(hash, id);
      return id;
    }
    if (!Tagged(slot, hash)) continue;
    const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1;
    Group& g = shard.groups[id];
    if (std::string_view(g.name, g.name_size) == text) {
      ++g.count;
      return id;
    }
  }
}

namespace {

// Each thread's room for an Adder's queues, kept from one Adder to the
// next and taken in one piece: queues grown name by name have the
// allocator widen the thread's heap a page at a time, each widening a
// change of the process's mappings that holds up every worker's page
// faults.
struct QueueRoom {
  std::unique_ptr<NameGroups::Adder::Queued[]> room;
  bool used = false;
};
thread_local QueueRoom t_queue_room;

std::unique_ptr<NameGroups::Adder::Queued[]> NewQueueRoom() {
  return std::make_unique_for_overwrite<NameGroups::Adder::Queued[]>(std::size_t{NameGroups::kShards} *
                                                                    NameGroups::Adder::kQueue);
}

}  // namespace

NameGroups::Adder::Adder(NameGroups& table) : table_(table) {
  table_.PrepareSlots();
  if (t_queue_room.used) {
    own_ = NewQueueRoom();  // a second Adder at once on this thread
    queued_ = own_.get();
    return;
  }
  if (!t_queue_room.room) t_queue_room.room = NewQueueRoom();
  t_queue_room.used = borrowed_ = true;
  queued_ = t_queue_room.room.get();
}

NameGroups::Adder::~Adder() {
  Finish();
  if (borrowed_) t_queue_room.used = false;
}

void NameGroups::Adder::Add(std::string_view text, Ref* group) {
  const std::uint64_t hash = Hash(text);
  const std::uint32_t s = ShardOf(hash);
  if (sizes_[s] == kQueue) {
    // A full queue waits for its shard.
    std::lock_guard hold(table_.shards_[s].lock);
    PutShard(s);
  }
  queued_[s * kQueue + sizes_[s]++] = {text.data(), hash, group, static_cast<std::uint32_t>(text.size())};
  ++waiting_;
}

void NameGroups::Adder::Flush() { Put(false); }

void NameGroups::Adder::Finish() { Put(true); }

void NameGroups::Adder::PutShard(std::uint32_t s) {
  waiting_ -= sizes_[s];
  table_.AddToShard(s, queued_ + s * kQueue, sizes_[s]);
  sizes_[s] = 0;
}

void NameGroups::Adder::Put(bool wait) {
  // From a shard chosen by the names themselves, so that workers do not
  // queue up behind each other in the same order.
  const std::uint32_t from = waiting_ ? static_cast<std::uint32_t>(waiting_ * 2654435761u) % kShards : 0;
  for (bool held = true; held && waiting_ > 0;) {
    held = false;
    std::uint32_t last_held = 0;
    for (std::uint32_t k = 0; k < kShards; ++k) {
      const std::uint32_t s = (from + k) % kShards;
      if (sizes_[s] == 0) continue;
      Shard& shard = table_.shards_[s];
      if (!shard.lock.try_lock()) {
        held = true;
        last_held = s;
        continue;
      }
      std::lock_guard hold(shard.lock, std::adopt_lock);
      PutShard(s);
    }
    if (!held || !wait) return;
    // Every free shard is done: wait for one still held, then go round again.
    std::lock_guard hold(table_.shards_[last_held].lock);
    PutShard(last_held);
  }
}

void NameGroups::AddToShard(std::uint32_t s, const Adder::Queued* queued, std::uint32_t count) {
  Shard& shard = shards_[s];
  constexpr std::uint32_t kAhead = 4;
  for (std::uint32_t k = 0; k < std::min(count, kAhead); ++k) __builtin_prefetch(&shard.slots[queued[k].hash & shard.mask]);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (k + kAhead < count) __builtin_prefetch(&shard.slots[queued[k + kAhead].hash & shard.mask]);
    const Adder::Queued& q = queued[k];
    *q.group = {s, Find(shard, q.hash, std::string_view(q.text, q.size))};
  }
}

}  // namespace vu::search
