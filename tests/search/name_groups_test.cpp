// NameGroups: equal texts share one group however many workers add them
// at once, each group counts its occurrences, and a table sized for far
// fewer names grows without losing any.
#include "search/name_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vu::search {
namespace {

TEST(NameGroupsTest, WorkersAddingAtOnceGetOneGroupPerTextWithItsCount) {
  // 4 workers, each adding every text of 6,000 (several times over, in
  // runs of 500) to a table sized for 10 names: shards outgrow their slots
  // and their groups many times, and the workers often find a shard held.
  // Worker 0 never flushes: its shards' queues fill and wait for the shard.
  constexpr int kWorkers = 4, kTexts = 6000, kRepeat = 3;
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back("NAME" + std::to_string(i * 7919 % 100003) + ".TXT");
  NameGroups table(10);
  std::vector<std::vector<NameGroups::Ref>> got(kWorkers, std::vector<NameGroups::Ref>(kTexts * kRepeat));
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      NameGroups::Adder adder(table);
      for (int j = 0; j < kTexts * kRepeat; ++j) {
        adder.Add(texts[(j + w * 1000) % kTexts], &got[w][j]);
        if (w != 0 && j % 500 == 499) adder.Flush();
      }
      adder.Finish();
    });
  }
  for (auto& t : workers) t.join();

  std::map<std::string, std::uint32_t> ref_of;
  for (int w = 0; w < kWorkers; ++w) {
    for (int j = 0; j < kTexts * kRepeat; ++j) {
      const std::string& text = texts[(j + w * 1000) % kTexts];
      const NameGroups::Ref r = got[w][j];
      const auto [at, fresh] = ref_of.emplace(text, r.packed);
      ASSERT_EQ(at->second, r.packed) << text << " in two groups";
      const NameGroups::Group& g = table[r];
      ASSERT_EQ(std::string(g.name, g.name_size), text);
    }
  }
  EXPECT_EQ(ref_of.size(), static_cast<std::size_t>(kTexts));
  std::size_t groups = 0;
  for (std::uint32_t s = 0; s < NameGroups::kShards; ++s) groups += table.groups(s).size();
  EXPECT_EQ(groups, static_cast<std::size_t>(kTexts));
  for (int t = 0; t < kTexts; ++t) {
    NameGroups::Ref r;
    r.packed = ref_of.at(texts[t]);
    EXPECT_EQ(table[r].count, static_cast<std::uint32_t>(kWorkers * kRepeat)) << texts[t];
  }
}

}  // namespace
}  // namespace vu::search
