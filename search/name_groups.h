// The table from each name the duplicate search collects to its group,
// filled by the workers that read the disks. It is split into shards by
// the name's hash, each under a lock of its own, and a worker adds a run's
// names one shard at a time: the workers share the table's work and seldom
// wait for each other.
//
// A group keeps where its name's text is (in the caller's bytes, which stay
// put to the end), how many occurrences it has and the place of its first
// occurrence in the reading order, so that the groups can be listed in that
// order however the workers met them.
//
// Each shard's slots and groups lie in stretches of ReservedMemory of their
// own, so that the page-table lock the system takes as it hands out their
// pages is, like the shard's lock, held by one worker at a time.
#pragma once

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
    std::uint32_t count = 0;
    std::uint64_t first = 0;  // the smallest place given with the name
    std::uint32_t end = 0;    // free for the caller once all is added
  };
  // A group as Add names it.
  struct Ref {
    std::uint32_t shard = 0, index = 0;
  };
  // Room for about `names` names without growing.
  explicit NameGroups(std::size_t names);
  ~NameGroups();
  NameGroups(const NameGroups&) = delete;
  NameGroups& operator=(const NameGroups&) = delete;

  // One worker's way in. Each name goes to the group of its equal text (a
  // new one for a text not met yet) at the next Flush where its shard is
  // free; where another worker holds the shard, it waits for a later Flush
  // rather than the worker waiting for the shard. Finish puts in the rest.
  class Adder {
   public:
    explicit Adder(NameGroups& table) : table_(table) {}
    ~Adder() { Finish(); }
    Adder(const Adder&) = delete;
    Adder& operator=(const Adder&) = delete;

    // `text` with its place in the reading order (smaller first); `*group`
    // is set to its group by Finish at the latest. The text and `group`
    // must stay where they are until then.
    void Add(std::string_view text, std::uint64_t place, Ref* group);
    void Flush();
    void Finish();

    struct Queued {
      std::string_view text;
      std::uint64_t place, hash;
      Ref* group;
    };

   private:
    // Puts in the names of every free shard; waits for held ones too when
    // `wait`.
    void Put(bool wait);
    NameGroups& table_;
    std::vector<Queued> queued_[kShards];
    std::size_t waiting_ = 0;  // queued names in all
  };

  // Once no worker adds any more.
  std::span<Group> groups(std::uint32_t shard) { return {shards_[shard].groups, shards_[shard].size}; }
  Group& operator[](Ref r) { return shards_[r.shard].groups[r.index]; }
  const Group& operator[](Ref r) const { return shards_[r.shard].groups[r.index]; }

 private:
  struct Shard {
    std::mutex lock;
    bool touched = false;
    // Each slot: the hash's upper half, then the group's index + 1; 0 is
    // empty. Both arrays lie in the shard's stretch until they outgrow it.
    std::uint64_t* slots = nullptr;
    std::size_t mask = 0;
    Group* groups = nullptr;
    std::uint32_t size = 0, capacity = 0;
    std::vector<std::uint64_t> grown_slots;
    std::vector<Group> grown_groups;
  };
  std::uint32_t Find(Shard& shard, std::uint64_t hash, std::string_view text, std::uint64_t place);
  // Queued names of shard s, whose lock is held.
  void AddToShard(std::uint32_t s, std::vector<Adder::Queued>& queued);
  void GrowSlots(Shard& shard);
  void GrowGroups(Shard& shard);

  std::unique_ptr<ReservedMemory> memory_;
  std::unique_ptr<Shard[]> shards_;
};

}  // namespace vu::search
