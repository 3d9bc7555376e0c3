// What a window placement helper needs without a screen: where a stored
// placement lands on the screens, and what to store again once the window
// manager has placed the window (its frame may shift what the window
// reports) and the user has moved or resized it.
#pragma once

#include <vector>

#include "state/window_placement.h"

namespace vu {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// A rectangle of `width` x `height` pixels at (`x`, `y`), moved (and
// shrunk when larger) so that it lies wholly on the screen it overlaps
// most, or on the first screen when it overlaps none. Any double is taken,
// however large or negative. `screens` is not empty.
PixelRect FitOnScreens(double x, double y, double width, double height, const std::vector<PixelRect>& screens);

class PlacementTracker {
 public:
  // The pixels to give a window whose placement `stored` (twips) was read:
  // the stored placement, fitted onto `screens` when it is not wholly on
  // one (no screens: as it stands).
  PixelRect Start(const Placement& stored, const std::vector<PixelRect>& screens, double twips_per_pixel);
  // What the window reports while the window manager places it; the last
  // report before the placement settles counts.
  void Placed(PixelRect reported) { placed_ = reported; }
  PixelRect placed() const { return placed_; }

  // The normal placement to store, in twips, for a window that now reports
  // `normal`: what was applied plus whatever the user moved or resized
  // since it was placed.
  Placement ToStore(PixelRect normal) const;

 private:
  Placement stored_;  // the twips applied: as read, or as fitted onto a screen
  PixelRect placed_;
  double twips_per_pixel_ = 15;
};

}  // namespace vu
