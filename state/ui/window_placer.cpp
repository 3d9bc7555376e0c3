/*
 * Opens a window at its stored placement, follows its moves and writes the placement back. Restore
 * applies the normal rectangle first; once the window is shown, an event filter feeds its reports
 * to tracker_ until the settle timer fires, and Settle then fixes the baseline and applies a
 * maximized or minimized state. After that normal_ follows the user's moves, for Save to draw on.
 */
#include "state/ui/window_placer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/ui/twips.h"

namespace vu {
namespace {

PixelRect FromQt(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::vector<PixelRect> Screens() {
  std::vector<PixelRect> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back(FromQt(s->availableGeometry()));
  return out;
}

}  // namespace

WindowPlacer::WindowPlacer(QWidget* window, PlacementRule rule)
    : QObject(window), window_(window), rule_(std::move(rule)), settle_(new QTimer(this)) {
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, &WindowPlacer::Settle);
  window_->installEventFilter(this);
}

bool WindowPlacer::PositionOnly() const { return rule_.save == PlacementSave::Position; }

// x() and y() include the window frame, geometry() does not; Apply uses move() or setGeometry() to
// match.
PixelRect WindowPlacer::Reported() const {
  if (PositionOnly()) return {window_->x(), window_->y(), window_->width(), window_->height()};
  return FromQt(window_->geometry());
}

void WindowPlacer::Apply(PixelRect r) {
  if (PositionOnly())
    window_->move(r.x, r.y);
  else
    window_->setGeometry(r.x, r.y, r.width, r.height);
}

void WindowPlacer::Restore() {
  Placement p = ReadPlacement(rule_.section, rule_.defaults, rule_.reads_state);
  if (PositionOnly()) {
    // The size is the window's own; only the position was stored.
    p.width = ui::PixelsToTwips(window_->width());
    p.height = ui::PixelsToTwips(window_->height());
  } else {
    if (p.width <= 0) p.width = rule_.defaults.width;
    if (p.height <= 0) p.height = rule_.defaults.height;
  }
  pending_ = p.state;
  if (pending_ == WindowState::Minimized && !rule_.may_open_minimized) pending_ = WindowState::Normal;
  normal_ = tracker_.Start(p, Screens(), ui::TwipsPerPixel());
  Apply(normal_);
  restored_ = true;
}

void WindowPlacer::Settle() {
  settled_ = true;
  // Taken before the state changes below, so the baseline is the normal rectangle, not the
  // maximized one.
  normal_ = before_ = Reported();
  tracker_.Placed(normal_);
  if (pending_ == WindowState::Maximized) window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
  if (pending_ == WindowState::Minimized) window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
  pending_ = WindowState::Normal;
}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window_ && restored_) {
    switch (e->type()) {
      case QEvent::Show:
        if (!settled_) {
          tracker_.Placed(Reported());
          settle_->start();
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        // Before it settles, a move is the window manager placing the window.
        if (!window_->isVisible()) break;
        if (!settled_)
          tracker_.Placed(Reported());
        else if (returning_)
          break;
        else if (State() == WindowState::Normal && !window_->isFullScreen() && Reported() != normal_) {
          before_ = normal_;
          normal_ = Reported();
        }
        break;
      case QEvent::WindowStateChange:
        // A Resize can arrive ahead of its state change and put the maximized rectangle in
        // normal_; if normal_ is what the window reports now, the rectangle before it is taken.
        if (settled_ && State() != WindowState::Normal && normal_ == Reported()) normal_ = before_;
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, e);
}

WindowState WindowPlacer::State() const {
  // Until Settle applies it, the state read from the settings counts, so an early Save does not
  // lose it.
  if (!settled_ && pending_ != WindowState::Normal) return pending_;
  if (window_->isMinimized()) return WindowState::Minimized;
  if (window_->isMaximized()) return WindowState::Maximized;
  return WindowState::Normal;
}

void WindowPlacer::ShowNormal() {
  pending_ = WindowState::Normal;
  window_->setWindowState(window_->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  if (!settled_) return;
  // The window manager puts the window back where it last was normal; should
  // it not, the window is moved by what it is off, once it has come back.
  returning_ = true;
  // While returning_ is set, the event filter records no moves, so normal_ still holds the place
  // to return to.
  QTimer::singleShot(kSettleMs, this, [this] {
    returning_ = false;
    if (State() != WindowState::Normal) return;
    const PixelRect now = Reported();
    if (now == normal_) return;
    QRect g = window_->geometry();
    // The frame offset cancels in the difference: normal_.x 100 against 108 reported moves the
    // window 8 pixels left.
    g.translate(normal_.x - now.x, normal_.y - now.y);
    g.setSize(g.size() + QSize(normal_.width - now.width, normal_.height - now.height));
    window_->setGeometry(g);
  });
}

Placement WindowPlacer::NormalToStore() const {
  // Compares the baseline with itself, so the applied twips go back unchanged.
  if (!settled_) return tracker_.ToStore(tracker_.placed());
  if (State() == WindowState::Normal && window_->isVisible()) return tracker_.ToStore(Reported());
  return tracker_.ToStore(normal_);
}

void WindowPlacer::Save() {
  // Without a Restore there is no baseline to compare with, so nothing is written.
  if (restored_) WritePlacement(rule_.section, NormalToStore(), State(), rule_.save);
}

}  // namespace vu
