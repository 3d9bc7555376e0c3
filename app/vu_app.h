// The running program: the tray icon that lives as long as it, and the file
// manager window, which is destroyed and made again around each visit to the
// catalog. Tray clicks and the final removal always reach the live window.
#pragma once

#include <QObject>
#include <QPointer>

#include "filemanager/ui/frmNowFiles.h"
#include "platform/ui/tray_icon.h"

namespace vu {

class VuApp : public QObject {
  Q_OBJECT
 public:
  explicit VuApp(QObject* parent = nullptr);
  ~VuApp() override;

  // Loads and shows the file manager (the load event after the
  // single-instance check).
  void ShowFileManager();

  // F1: unloads the file manager and opens the catalog window; when that
  // closes, the file manager comes back listing the data directory.
  void OpenCatalog();

  // Removes the tray icon and ends the program.
  void Quit();

  frmNowFiles* fileManager() const { return window_; }
  ui::TrayIcon* tray() { return &tray_; }

 private:
  void BringBack();
  void Minimize();

  ui::TrayIcon tray_;
  QPointer<frmNowFiles> window_;
};

}  // namespace vu
