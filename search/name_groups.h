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
  // A name to add: its text, which must stay where it is, and its place in
  // the reading order (smaller first).
  struct Name {
    std::string_view text;
    std::uint64_t place = 0;
  };

  // Room for about `names` names without growing.
  explicit NameGroups(std::size_t names);
  ~NameGroups();
  NameGroups(const NameGroups&) = delete;
  NameGroups& operator=(const NameGroups&) = delete;

  // Adds every name, each to the group of its equal text (a new one for a
  // text not met yet), and sets refs[i] to the group of names[i]. Several
  // workers may add at once.
  void Add(const std::vector<Name>& names, std::vector<Ref>& refs);

  // Once no worker adds any more.
  static constexpr std::uint32_t kShards = 64;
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
  std::uint32_t Find(Shard& shard, std::uint64_t hash, const Name& name);
  // Names which[0..count) of an Add, all of shard s, whose lock is held.
  void AddToShard(std::uint32_t s, const std::uint32_t* which, std::uint32_t count, const std::vector<Name>& names,
                  const std::vector<std::uint64_t>& hashes, std::vector<Ref>& refs);
  void GrowSlots(Shard& shard);
  void GrowGroups(Shard& shard);

  std::unique_ptr<ReservedMemory> memory_;
  std::unique_ptr<Shard[]> shards_;
};

}  // namespace vu::search
