// The program's icon in the notification area. Its tip is a clock
// ("HH:MM:SS"); a left click asks for the file manager back. The icon lives
// as long as the program, not as long as one file manager window.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QTimer;

namespace vu::ui {

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  // True when the desktop has a notification area to put the icon in.
  static bool Available();

  void Add(const QIcon& icon);
  void Remove();
  bool added() const { return added_; }
  QString tip() const;

  // The tip text for the time now.
  static QString ClockTip();

 signals:
  void leftClicked();

 private:
  QSystemTrayIcon* icon_ = nullptr;
  QTimer* clock_ = nullptr;
  bool added_ = false;
};

// The program icon (32 x 32), drawn so no image file is needed at run time.
QIcon ProgramIcon();

}  // namespace vu::ui
