/*
 * Checks how window placements and fonts are written to the settings as text, under a section for
 * each window, and read back. WritePlacement gets the window's state apart from the geometry, and
 * the PlacementSave mode decides what reaches the store. The reading calls are given values that
 * stand in for what is absent or unreadable. Each test creates its TempSettings before the first
 * read or write.
 */
#include "state/window_placement.h"

#include <gtest/gtest.h>

#include "platform/settings/settings_store.h"
#include "tests/platform/temp_settings.h"

namespace vu {
namespace {

// The fields run left, top, height, width, so 4275 is the height and 9555 the width.
const Placement kMainDefaults{0, 900, 4275, 9555, WindowState::Normal};

TEST(WindowPlacement, DefaultsOnAnEmptyStoreAndUnreadableValues) {
  testing::TempSettings temp;
  Placement p = ReadPlacement("Main", kMainDefaults, true);
  EXPECT_EQ(p.top, 900);
  EXPECT_EQ(p.width, 9555);
  EXPECT_EQ(p.state, WindowState::Normal);
  // A word in place of a number and a state out of range each fall back to their own default.
  WriteSetting("Main", "Width", "wide");
  WriteSetting("Main", "State", "7");
  p = ReadPlacement("Main", kMainDefaults, true);
  EXPECT_EQ(p.width, 9555);
  EXPECT_EQ(p.state, WindowState::Normal);
}

TEST(WindowPlacement, MaximizedCatalogKeepsStateAndNormalGeometry) {
  testing::TempSettings temp;
  Placement normal{120, 450, 5000, 10005.5, WindowState::Normal};
  // The state argument is what gets stored, as 2 for Maximized, and not the Normal inside the
  // placement; the geometry beside it is the normal one.
  WritePlacement("Main", normal, WindowState::Maximized, PlacementSave::StateThenNormalGeometry);
  auto entries = ReadSectionEntries("Main");
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(*entries, (settings::Entries{{"State", "2"}, {"Top", "450"}, {"Left", "120"},
                                         {"Height", "5000"}, {"Width", "10005.5"}}));
  Placement p = ReadPlacement("Main", kMainDefaults, true);
  EXPECT_EQ(p.state, WindowState::Maximized);
  EXPECT_EQ(p.left, 120);
  EXPECT_EQ(p.width, 10005.5);
}

TEST(WindowPlacement, ViewerMaximizedKeepsGeometryStoredBefore) {
  testing::TempSettings temp;
  WritePlacement("frmView", {10, 20, 30, 40}, WindowState::Normal, PlacementSave::StateKeepGeometryUnlessNormal);
  // The 99s are dropped because the state is not Normal: State becomes 2, while Left 10 and Width
  // 40 stay from the first write.
  WritePlacement("frmView", {99, 99, 99, 99}, WindowState::Maximized,
                 PlacementSave::StateKeepGeometryUnlessNormal);
  EXPECT_EQ(ReadSetting("frmView", "State", ""), "2");
  EXPECT_EQ(ReadSetting("frmView", "Left", ""), "10");
  EXPECT_EQ(ReadSetting("frmView", "Width", ""), "40");
}

TEST(WindowPlacement, PositionOnlyWindowsWriteTopAndLeft) {
  testing::TempSettings temp;
  // The 1 x 1 size and the state must not appear in the section.
  WritePlacement("frmRunMenu", {1290, 2220, 1, 1}, WindowState::Normal, PlacementSave::Position);
  auto entries = ReadSectionEntries("frmRunMenu");
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(*entries, (settings::Entries{{"Top", "2220"}, {"Left", "1290"}}));
}

TEST(WindowPlacement, FontComesBackBoldItalicWithColour) {
  testing::TempSettings temp;
  // Each field differs from the chosen font's, so a value that was not read back from the store
  // would show.
  FontSetting current{"ＭＳ Ｐゴシック", 9, false, false, 0};
  FontSetting chosen{"IPAGothic", 11.25, true, true, 0x0000FF};
  WriteFont("frmKenShow", "L", chosen);
  EXPECT_EQ(ReadSetting("frmKenShow", "FontBoldL", ""), "True");
  EXPECT_EQ(ReadSetting("frmKenShow", "FontSizeL", ""), "11.25");
  EXPECT_EQ(ReadSetting("frmKenShow", "ForeColorL", ""), "255");
  FontSetting back = ReadFont("frmKenShow", "L", current);
  EXPECT_EQ(back.name, "IPAGothic");
  EXPECT_EQ(back.size, 11.25);
  EXPECT_TRUE(back.bold);
  EXPECT_TRUE(back.italic);
  EXPECT_EQ(back.color, 0x0000FF);
  // A tree font has no colour key.
  FontSetting tree = ReadFont("frDataBase", "T", {"ＭＳ ゴシック", 9, false, false, std::nullopt});
  // Nothing was stored in this section, so the name and the empty colour are those passed in.
  EXPECT_FALSE(tree.color.has_value());
  EXPECT_EQ(tree.name, "ＭＳ ゴシック");
}

}  // namespace
}  // namespace vu
