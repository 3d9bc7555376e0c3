// The table from each name the duplicate search collects to its group,
// filled by the workers that read the disks. It is split into shards by
// the name's hash, each under a lock of its own, and a worker adds a run's
// names one shard at a time: the workers share the table's work and seldom
// wait for each other.
//
// A group keeps where its name's text is (in the caller's bytes, which stay
// put to the end) and how many occurrences it has; the order of their first
// occurrences is the caller's to find, from its own names in reading order.
//
// Each shard's slots and groups lie in stretches of ReservedMemory of their
// own, so that the page-table lock the system takes as it hands out their
// pages is, like the shard's lock, held by one worker at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "search/reserved_memory.h"

namespace vu::search {

class NameGroups {
 public:
  static constexpr std::uint32_t kShards = 64;
  struct Group {
    const char* name = nullptr;
    std::uint32_t name_size = 0;
    std::uint32_t count = 0;  // the caller's to reuse once all is added
  };
  // A group as Add names it, in 32 bits: its shard above, its index in the
  // shard below.
  struct Ref {
    static constexpr int kIndexBits = 26;
    static constexpr std::uint32_t kMostIndex = (std::uint32_t{1} << kIndexBits) - 1;
    std::uint32_t packed = 0;
    Ref() = default;
    Ref(std::uint32_t shard, std::uint32_t index) : packed(shard << kIndexBits | index) {}
    std::uint32_t shard() const { return packed >> kIndexBits; }
    std::uint32_t index() const { return packed & kMostIndex; }
  };
  // Room for about `names` names without growing.
  explicit NameGroups(std::size_t names);
  ~NameGroups();
  NameGroups(const NameGroups&) = delete;
  NameGroups& operator=(const NameGroups&) = delete;

  // One worker's way in. Each name goes to the group of its equal text (a
  // new one for a text not met yet) at the next Flush where its shard is
  // free; where another worker holds the shard, it waits for a later Flush
  // rather than the worker waiting for the shard, until its shard's queue
  // is full. Finish puts in the rest.
  class Adder {
   public:
    explicit Adder(NameGroups& table);
    ~Adder();
    Adder(const Adder&) = delete;
    Adder& operator=(const Adder&) = delete;

    // `*group` is set to the group of `text` by Finish at the latest. The
    // text and `group` must stay where they are until then.
    void Add(std::string_view text, Ref* group);
    void Flush();
    void Finish();

    // Left uninitialised where it waits: a worker's queues are touched only
    // as far as they fill.
    struct Queued {
      const char* text;
      std::uint64_t hash;
      Ref* group;
      std::uint32_t size;
    };
    static constexpr std::uint32_t kQueue = 64;  // the names a shard's queue holds

   private:
    // Puts in the names of every free shard; waits for held ones too when
    // `wait`.
    void Put(bool wait);
    void PutShard(std::uint32_t s);  // with the shard's lock held
    NameGroups& table_;
    Queued* queued_;  // kShards queues of kQueue
    std::unique_ptr<Queued[]> own_;  // where the thread's own room is taken
    bool borrowed_ = false;
    std::uint32_t sizes_[kShards] = {};
    std::size_t waiting_ = 0;  // queued names in all
  };

  // Once no worker adds any more.
  std::span<Group> groups(std::uint32_t shard) { return {shards_[shard].groups, shards_[shard].size}; }
  Group& operator[](Ref r) { return shards_[r.shard()].groups[r.index()]; }
  const Group& operator[](Ref r) const { return shards_[r.shard()].groups[r.index()]; }

 private:
  struct Shard {
    std::mutex lock;
    // Each slot: the hash's upper half, then the group's index + 1; 0 is
    // empty. Both arrays lie in the shard's stretch until they outgrow it.
    std::uint64_t* slots = nullptr;
    std::size_t mask = 0;
    Group* groups = nullptr;
    std::uint32_t size = 0, capacity = 0;
    std::vector<std::uint64_t> grown_slots;
    std::vector<Group> grown_groups;
  };
  std::uint32_t Find(Shard& shard, std::uint64_t hash, std::string_view text);
  // `count` queued names of shard s, whose lock is held.
  void AddToShard(std::uint32_t s, const Adder::Queued* queued, std::uint32_t count);
  void GrowSlots(Shard& shard);
  void GrowGroups(Shard& shard);
  // Maps the pages of the slots of every shard not yet taken by another
  // worker: each Adder's first step.
  void PrepareSlots();

  std::unique_ptr<ReservedMemory> memory_;
  std::size_t stretch_ = 0, slot_bytes_ = 0;  // each shard's, its slots first
  std::atomic<std::uint32_t> next_prepared_{0};
  std::unique_ptr<Shard[]> shards_;
};

}  // namespace vu::search
