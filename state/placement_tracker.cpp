/*
 * Fits a stored placement onto the screens and later turns the window's reported pixels back into
 * twips. Start sets the applied twips and the scale, Placed replaces the baseline with what the
 * window really reports, and ToStore adds only the difference from that baseline, so Start must
 * come first.
 */
#include "state/placement_tracker.h"

#include <algorithm>
#include <cmath>

namespace vu {
namespace {

double Overlap(const PixelRect& a, double x, double y, double w, double h) {
  const double ow = std::min<double>(a.x + a.width, x + w) - std::max<double>(a.x, x);
  const double oh = std::min<double>(a.y + a.height, y + h) - std::max<double>(a.y, y);
  return ow > 0 && oh > 0 ? ow * oh : 0;
}

// Whole pixels, NaN as 0, within what an int holds.
double Whole(double v) { return std::isfinite(v) ? std::round(std::clamp(v, -1e9, 1e9)) : 0; }

// `pos` of a span `size` kept within [lo, lo + room).
int Within(double pos, int size, int lo, int room) {
  // Needs size <= room, or the clamp's bounds cross; FitOnScreens sizes first for that. A window
  // 300 wide at 1900 on a screen of 1920 moves to 1620.
  return static_cast<int>(std::clamp(Whole(pos), static_cast<double>(lo), static_cast<double>(lo + room - size)));
}

int SizeWithin(double size, int room) { return static_cast<int>(std::clamp(Whole(size), 1.0, static_cast<double>(room))); }

}  // namespace

PixelRect FitOnScreens(double x, double y, double width, double height, const std::vector<PixelRect>& screens) {
  const PixelRect* best = &screens.front();
  double most = 0;
  for (const PixelRect& s : screens) {
    const double o = Overlap(s, x, y, width, height);
    // Strictly more, so the earlier screen wins a tie and the first one stays when nothing
    // overlaps.
    if (o > most) most = o, best = &s;
  }
  PixelRect r;
  r.width = SizeWithin(width, best->width);
  r.height = SizeWithin(height, best->height);
  r.x = Within(x, r.width, best->x, best->width);
  r.y = Within(y, r.height, best->y, best->height);
  return r;
}

PixelRect PlacementTracker::Start(const Placement& stored, const std::vector<PixelRect>& screens,
                                  double twips_per_pixel) {
  twips_per_pixel_ = twips_per_pixel;
  const double x = stored.left / twips_per_pixel, y = stored.top / twips_per_pixel;
  const double w = stored.width / twips_per_pixel, h = stored.height / twips_per_pixel;
  const PixelRect as_read{static_cast<int>(Whole(x)), static_cast<int>(Whole(y)), static_cast<int>(Whole(w)),
                          static_cast<int>(Whole(h))};
  const PixelRect applied = screens.empty() ? as_read : FitOnScreens(x, y, w, h, screens);
  placed_ = applied;
  // When the fit changes nothing, the exact twips stay: 1355 at 15 per pixel shows at 90 and is
  // still stored as 1355.
  stored_ = stored;
  // Moved onto a screen: what is shown is what a later save stores.
  if (applied != as_read) {
    stored_.left = applied.x * twips_per_pixel;
    stored_.top = applied.y * twips_per_pixel;
    stored_.width = applied.width * twips_per_pixel;
    stored_.height = applied.height * twips_per_pixel;
  }
  return applied;
}

// A frame offset is in both placed_ and `normal`, so it cancels: a move of 10 pixels at 15 twips
// adds 150 to left. WindowPlacer::Save passes the real state separately.
Placement PlacementTracker::ToStore(PixelRect normal) const {
  Placement p = stored_;
  p.state = WindowState::Normal;
  p.left += (normal.x - placed_.x) * twips_per_pixel_;
  p.top += (normal.y - placed_.y) * twips_per_pixel_;
  p.width += (normal.width - placed_.width) * twips_per_pixel_;
  p.height += (normal.height - placed_.height) * twips_per_pixel_;
  return p;
}

}  // namespace vu
