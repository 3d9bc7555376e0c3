#include "search/name_groups.h"

#include <sys/mman.h>

#include <algorithm>
#include <functional>

namespace vu::search {

namespace {

// The hash's top bits choose the shard, its low bits the slot within it.
constexpr int kShardShift = 58;
static_assert((std::uint64_t{1} << (64 - kShardShift)) == NameGroups::kShards);

std::uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
std::uint32_t ShardOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> kShardShift); }
std::uint64_t Slot(std::uint64_t hash, std::uint32_t index) { return (hash >> 32 << 32) | (index + std::uint64_t{1}); }
bool Tagged(std::uint64_t slot, std::uint64_t hash) { return (slot >> 32) == (hash >> 32); }

}  // namespace

NameGroups::NameGroups(std::size_t names) : shards_(std::make_unique<Shard[]>(kShards)) {
  // A shard's share of the names and a quarter more, its slots at most
  // three quarters full.
  const std::size_t share = names / kShards + names / kShards / 4 + 16;
  std::size_t slots = 32;
  while (slots * 3 < share * 4) slots *= 2;
  const std::size_t slot_bytes = slots * sizeof(std::uint64_t);
  const std::size_t stretch = ReservedMemory::Stretches(slot_bytes + share * sizeof(Group));
  memory_ = std::make_unique<ReservedMemory>(stretch * kShards);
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
  std::vector<Group> bigger(shard.groups, shard.groups + shard.size);
  bigger.resize(std::size_t{shard.capacity} * 2);
  shard.grown_groups = std::move(bigger);
  shard.groups = shard.grown_groups.data();
  shard.capacity = static_cast<std::uint32_t>(shard.grown_groups.size());
}

std::uint32_t NameGroups::Find(Shard& shard, std::uint64_t hash, std::string_view text, std::uint64_t place) {
  if ((std::size_t{shard.size} + 1) * 4 > (shard.mask + 1) * 3) GrowSlots(shard);
  for (std::size_t i = hash & shard.mask;; i = (i + 1) & shard.mask) {
    const std::uint64_t slot = shard.slots[i];
    if (slot == 0) {
      if (shard.size == shard.capacity) GrowGroups(shard);
      const std::uint32_t id = shard.size++;
      shard.groups[id] = {text.data(), static_cast<std::uint32_t>(text.size()), 1, place, 0};
      shard.slots[i] = Slot(hash, id);
      return id;
    }
    if (!Tagged(slot, hash)) continue;
    const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1;
    Group& g = shard.groups[id];
    if (std::string_view(g.name, g.name_size) == text) {
      ++g.count;
      if (place < g.first) g.first = place;
      return id;
    }
  }
}

void NameGroups::Adder::Add(std::string_view text, std::uint64_t place, Ref* group) {
  const std::uint64_t hash = Hash(text);
  queued_[ShardOf(hash)].push_back({text, place, hash, group});
  ++waiting_;
}

void NameGroups::Adder::Flush() {
  // A worker that keeps meeting held shards waits once its queue is long.
  constexpr std::size_t kMostWaiting = 8192;
  Put(waiting_ > kMostWaiting);
}

void NameGroups::Adder::Finish() { Put(true); }

void NameGroups::Adder::Put(bool wait) {
  // From a shard chosen by the names themselves, so that workers do not
  // queue up behind each other in the same order.
  const std::uint32_t from = waiting_ ? static_cast<std::uint32_t>(waiting_ * 2654435761u) % kShards : 0;
  for (bool held = true; held && waiting_ > 0;) {
    held = false;
    std::uint32_t last_held = 0;
    for (std::uint32_t k = 0; k < kShards; ++k) {
      const std::uint32_t s = (from + k) % kShards;
      if (queued_[s].empty()) continue;
      Shard& shard = table_.shards_[s];
      if (!shard.lock.try_lock()) {
        held = true;
        last_held = s;
        continue;
      }
      std::lock_guard hold(shard.lock, std::adopt_lock);
      waiting_ -= queued_[s].size();
      table_.AddToShard(s, queued_[s]);
    }
    if (!held || !wait) return;
    // Every free shard is done: wait for one still held, then go round again.
    Shard& shard = table_.shards_[last_held];
    std::lock_guard hold(shard.lock);
    waiting_ -= queued_[last_held].size();
    table_.AddToShard(last_held, queued_[last_held]);
  }
}

void NameGroups::AddToShard(std::uint32_t s, std::vector<Adder::Queued>& queued) {
  Shard& shard = shards_[s];
  if (!shard.touched) {
    // The slots are read before they are written: have their pages
    // written at once rather than each mapped twice, first for reading.
    shard.touched = true;
    if (shard.grown_slots.empty()) {
      (void)::madvise(shard.slots, (shard.mask + 1) * sizeof(std::uint64_t), MADV_POPULATE_WRITE);
    }
  }
  const std::size_t count = queued.size();
  constexpr std::size_t kAhead = 4;
  for (std::size_t k = 0; k < std::min(count, kAhead); ++k) __builtin_prefetch(&shard.slots[queued[k].hash & shard.mask]);
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) __builtin_prefetch(&shard.slots[queued[k + kAhead].hash & shard.mask]);
    const Adder::Queued& q = queued[k];
    *q.group = {s, Find(shard, q.hash, q.text, q.place)};
  }
  queued.clear();
}

}  // namespace vu::search
