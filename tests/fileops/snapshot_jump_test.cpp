// The selection snapshot, the list position after a removal, and the jump
// directories in the settings store.
#include <gtest/gtest.h>

#include "fileops/jump_list.h"
#include "fileops/snapshot.h"
#include "platform/settings/settings_store.h"
#include "tests/platform/temp_settings.h"

namespace vu::fileops {
namespace {

using Names = std::vector<std::string>;

TEST(SnapshotTest, MarkedEntriesOrTheCurrentOneNeverTheParent) {
  const Names list{" <..>", " <sub>", "a.txt", "b.txt"};
  struct Case { std::vector<int> marked; int current; std::int64_t count; std::optional<Names> want; };
  const Case cases[] = {
      {{}, 0, 0, std::nullopt},                      // nothing marked, " <..>" current
      {{}, 2, 0, Names{"a.txt"}},                    // the current entry alone
      {{3, 0, 1}, 2, 2, Names{" <sub>", "b.txt"}},   // list order, " <..>" left out
      {{0}, 0, 4, Names{}},                          // select-all counted the parent
      {{}, -1, 0, std::nullopt},                     // an empty list
  };
  for (const auto& c : cases) EXPECT_EQ(TakeSnapshot(list, c.marked, c.current, c.count), c.want);
}

TEST(SnapshotTest, PositionAfterRemoval) {
  struct Case { int removed, current, top; int want_current, want_top; };
  const Case cases[] = {{3, 10, 8, 7, 7}, {3, 10, 2, 7, 2}, {3, 3, 0, 0, 0}, {5, 2, 1, 0, 0}, {1, 1, 0, 0, 0}};
  for (const auto& c : cases) {
    ListPosition p = PositionAfterRemoval(c.removed, c.current, c.top);
    EXPECT_EQ(p.current, c.want_current);
    EXPECT_EQ(p.top, c.want_top);
  }
}

TEST(JumpListTest, RegistersOnceKeepsCaseAndOrderAndRemoves) {
  testing::TempSettings settings;
  EXPECT_TRUE(JumpList::Rows().empty());
  JumpList::Register("/x/Docs/");
  JumpList::Register("/a/");
  JumpList::Register("/x/Docs/");  // again: still one row
  JumpList::Register("/x/docs/");  // differs in case only: a row of its own
  EXPECT_EQ(JumpList::Rows(), (Names{"/x/Docs/", "/a/", "/x/docs/"}));
  settings::UseStoreFile(settings.path());  // as after a restart
  EXPECT_EQ(JumpList::Rows(), (Names{"/x/Docs/", "/a/", "/x/docs/"}));
  JumpList::Remove("/x/Docs/");
  JumpList::Remove("/a/");
  EXPECT_EQ(JumpList::Rows(), (Names{"/x/docs/"}));
  JumpList::Remove("/x/docs/");  // the last row
  EXPECT_TRUE(JumpList::Rows().empty());
}

}  // namespace
}  // namespace vu::fileops
