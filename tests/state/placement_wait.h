// Window tests move a window only once its placement helper has taken in
// where the window manager put it; a move before that counts as the
// window manager's.
#pragma once

#include <QWidget>

#include "state/ui/window_placer.h"
#include "tests/qt_wait.h"

namespace vu::testing {

inline bool WaitForPlacement(const QWidget* window) {
  const auto* placer = window->findChild<WindowPlacer*>();
  return placer && WaitUntil([placer] { return placer->settled(); });
}

}  // namespace vu::testing
