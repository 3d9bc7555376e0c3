/*
 * Checks how a stored placement in twips becomes a pixel rectangle on a screen and goes back to
 * twips when the window closes. Start gives the rectangle to show, Placed takes what the window
 * manager made of it, and ToStore takes the final rectangle and counts only its difference from
 * the placed one as the user's. Placed therefore has to come before the user's move.
 */
#include "state/placement_tracker.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

const std::vector<PixelRect> kScreen{{0, 0, 1280, 900}};

// One open and close under a window manager that shifts what the window
// reports by `wm` once it places it, while the user moves it by `user`.
Placement OpenMoveClose(const Placement& stored, PixelRect wm, PixelRect user) {
  PlacementTracker t;
  const PixelRect a = t.Start(stored, kScreen, 15);
  const PixelRect placed{a.x + wm.x, a.y + wm.y, a.width + wm.width, a.height + wm.height};
  t.Placed(placed);
  return t.ToStore({placed.x + user.x, placed.y + user.y, placed.width + user.width, placed.height + user.height});
}

// At 15 twips a pixel, the user's {10, -2} stores 1290 + 150 = 1440 and 1000 - 30 = 970, while the
// frame's {5, 19} adds nothing. Since 1000 is not a multiple of 15, an unmoved window must keep
// the stored number, not one rebuilt from pixels.
TEST(PlacementTracker, StoresWhatWasAppliedPlusTheUsersMovesUnderAnyFrame) {
  const Placement start{1290, 1000, 4770, 9465, WindowState::Normal};
  struct Case {
    PixelRect wm, user;
    double left, top, height, width;  // stored after each open and close
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 1290, 1000, 4770, 9465},
      {{5, 19, 0, 0}, {0, 0, 0, 0}, 1290, 1000, 4770, 9465},
      {{5, 24, 0, 0}, {0, 0, 0, 0}, 1290, 1000, 4770, 9465},
      {{-5, -5, 0, 0}, {0, 0, 0, 0}, 1290, 1000, 4770, 9465},
      {{5, 19, 0, 0}, {10, -2, 0, 0}, 1440, 970, 4770, 9465},
      {{5, 24, 0, 0}, {0, 0, 20, 6}, 1290, 1000, 4860, 9765},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wm " << c.wm.x << "," << c.wm.y << " user " << c.user.x << "," << c.user.y);
    Placement p = start;
    // Each later opening without a move keeps what the first one stored.
    for (int round = 0; round < 3; ++round) {
      // Each result feeds the next opening, so a frame shift counted by mistake would add up: 5
      // pixels are 75 twips a round.
      p = OpenMoveClose(p, c.wm, round == 0 ? c.user : PixelRect{});
      EXPECT_DOUBLE_EQ(p.left, c.left);
      EXPECT_DOUBLE_EQ(p.top, c.top);
      EXPECT_DOUBLE_EQ(p.height, c.height);
      EXPECT_DOUBLE_EQ(p.width, c.width);
    }
  }
}

// Sizes are held between 1 pixel and the screen's own, and the position is moved to fit: 30000
// twips is pixel 2000, which becomes 1280 - 400 = 880.
TEST(PlacementTracker, APlacementOffEveryScreenOpensWhollyOnOne) {
  struct Case {
    const char* what;
    Placement stored;
    PixelRect shown;
  } cases[] = {
      {"on screen", {1500, 1500, 3000, 6000}, {100, 100, 400, 200}},
      {"past the right and bottom", {30000, 30000, 3000, 6000}, {880, 700, 400, 200}},
      {"negative", {-9000, -1500, 3000, 6000}, {0, 0, 400, 200}},
      {"huge", {1e300, -1e300, 1e300, 1e300}, {0, 0, 1280, 900}},
      {"larger than the screen", {0, 0, 30000, 30000}, {0, 0, 1280, 900}},
      {"no size", {1500, 1500, -30, 0}, {100, 100, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementTracker t;
    const PixelRect shown = t.Start(c.stored, kScreen, 15);
    EXPECT_EQ(shown, c.shown);
    // Saved unmoved, it stores what was shown.
    const Placement saved = t.ToStore(shown);
    // A placement that had to be moved is replaced by the shown one: 880 pixels store 13200 twips,
    // not the old 30000.
    EXPECT_DOUBLE_EQ(saved.left, c.shown.x * 15.0);
    EXPECT_DOUBLE_EQ(saved.top, c.shown.y * 15.0);
    EXPECT_DOUBLE_EQ(saved.width, c.shown.width * 15.0);
  }
}

TEST(PlacementTracker, TheScreenItOverlapsMostTakesIt) {
  const std::vector<PixelRect> two{{0, 0, 1280, 900}, {1280, 0, 1024, 768}};
  // The first screen shares 80 x 200 = 16000 pixels with it and the second 320 x 68 = 21760, so
  // the second takes it and the top becomes 768 - 200 = 568.
  EXPECT_EQ(FitOnScreens(1200, 700, 400, 200, two), (PixelRect{1280, 568, 400, 200}));
  EXPECT_EQ(FitOnScreens(1000, 100, 400, 200, two), (PixelRect{880, 100, 400, 200}));
  // This one overlaps neither screen, and the first takes it.
  EXPECT_EQ(FitOnScreens(9000, 9000, 400, 200, two), (PixelRect{880, 700, 400, 200}));
}

}  // namespace
}  // namespace vu
