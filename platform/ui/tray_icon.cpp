#include "platform/ui/tray_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

namespace vu::ui {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString TrayIcon::ClockTip() { return QTime::currentTime().toString("HH:mm:ss"); }

void TrayIcon::Add(const QIcon& icon) {
  if (added_) return;
  added_ = true;
  icon_ = new QSystemTrayIcon(icon, this);
  icon_->setToolTip(ClockTip());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    // A right click (Context) does nothing; the middle button neither.
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) emit leftClicked();
  });
  // The notification area tells no pointer movements; keeping the tip on the
  // current second shows the time of the last look at it all the same.
  clock_ = new QTimer(this);
  connect(clock_, &QTimer::timeout, this, [this] {
    if (icon_) icon_->setToolTip(ClockTip());
  });
  clock_->start(1000);
  icon_->show();
}

void TrayIcon::Remove() {
  if (!added_) return;
  added_ = false;
  if (clock_) clock_->stop();
  if (icon_) {
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
  }
}

QString TrayIcon::tip() const { return icon_ ? icon_->toolTip() : QString(); }

QIcon ProgramIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 64, 128));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(1, 1, 30, 30, 5, 5);
  p.setPen(Qt::white);
  QFont f("Sans", 13, QFont::Bold);
  p.setFont(f);
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "Vu");
  p.end();
  return QIcon(pm);
}

}  // namespace vu::ui
