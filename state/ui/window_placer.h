// The one helper that restores and saves a top-level window's placement.
//
// It remembers what it gave the window and what the window reports once
// the window manager has placed it (a frame can shift the reported
// position), and stores what it gave plus what the user moved or resized
// since, so that opening and closing a window leaves it where it was. A
// window stored maximized (or minimized) is first shown at its normal
// placement and takes the state once mapped, so the window manager knows
// where to return it. A placement that is not wholly on a screen opens on
// the screen; the settings change only when the window saves.
#pragma once

#include <QObject>
#include <QRect>
#include <string>

#include "state/placement_tracker.h"
#include "state/window_placement.h"

class QWidget;
class QTimer;

namespace vu {

struct PlacementRule {
  std::string section;
  Placement defaults;
  PlacementSave save;
  bool reads_state = false;          // "Main", "frmView"
  bool may_open_minimized = false;   // a modal window would have no way back
};

class WindowPlacer : public QObject {
  Q_OBJECT
 public:
  // Becomes a child of `window` and watches it.
  WindowPlacer(QWidget* window, PlacementRule rule);

  // Reads the placement and applies it; call before the window is shown.
  void Restore();
  // Writes the placement as the rule says.
  void Save();
  // The normal placement as Save would store it.
  Placement NormalToStore() const;
  // Back from maximized (or minimized) to the remembered normal placement.
  void ShowNormal();

  WindowState State() const;
  // Whether the window manager's placement has been taken in.
  bool settled() const { return settled_; }
  // How long the window manager is given to place a newly shown window.
  static constexpr int kSettleMs = 250;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool PositionOnly() const;
  PixelRect Reported() const;
  void Apply(PixelRect r);
  void Settle();

  QWidget* window_;
  PlacementRule rule_;
  PlacementTracker tracker_;
  QTimer* settle_;
  bool restored_ = false, settled_ = false;
  bool returning_ = false;  // back from maximized, on the way to the normal placement
  WindowState pending_ = WindowState::Normal;
  PixelRect normal_;  // the last normal placement the window reported
  PixelRect before_;  // the one before it: a maximize may resize before its state shows
};

}  // namespace vu
