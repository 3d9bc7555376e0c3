/*
 * Moves a widget to its stored position and stores it again, converting between twips in the
 * settings and pixels on screen. Width and height are passed as 0, since only the position is
 * kept.
 */
#include "launch/ui/window_position.h"

#include <QWidget>

#include "platform/ui/twips.h"
#include "state/window_placement.h"

namespace vu {

void RestorePosition(QWidget* w, const std::string& section, double left, double top) {
  Placement p = ReadPlacement(section, Placement{left, top, 0, 0}, /*with_state=*/false);
  w->move(ui::TwipsToPixels(p.left), ui::TwipsToPixels(p.top));
}

void SavePosition(const QWidget* w, const std::string& section) {
  Placement p{ui::PixelsToTwips(w->x()), ui::PixelsToTwips(w->y()), 0, 0};
  WritePlacement(section, p, WindowState::Normal, PlacementSave::Position);
}

}  // namespace vu
