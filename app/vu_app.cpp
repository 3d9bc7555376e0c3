#include "app/vu_app.h"

#include <QApplication>
#include <QTimer>

#include <unistd.h>

#include "catalog/ui/catalog_window.h"
#include "filemanager/ui/entry_list.h"
#include "state/shared_state.h"

namespace vu {

VuApp::VuApp(QObject* parent) : QObject(parent) {
  connect(&tray_, &ui::TrayIcon::leftClicked, this, &VuApp::BringBack);
}

VuApp::~VuApp() {
  tray_.Remove();
  delete window_;
}

void VuApp::ShowFileManager() {
  auto* w = new frmNowFiles();
  w->setAttribute(Qt::WA_DeleteOnClose);
  window_ = w;
  connect(w, &frmNowFiles::quitRequested, this, &VuApp::Quit);
  connect(w, &frmNowFiles::minimizeRequested, this, &VuApp::Minimize);
  connect(w, &frmNowFiles::catalogRequested, this, &VuApp::OpenCatalog);
  // The data directory is read again at every load; the catalog has made it
  // the working directory.
  char buf[4096];
  if (getcwd(buf, sizeof buf)) Shared().DataDir = buf;
  if (!Shared().TrayIconAdded) {
    Shared().TrayIconAdded = true;
    tray_.Add(ui::ProgramIcon());
  }
  w->setWindowIcon(ui::ProgramIcon());
  w->Load();
  w->show();
  w->activateWindow();
  w->FocusList();
}

void VuApp::OpenCatalog() {
  if (!window_) return;
  frmNowFiles* w = window_;
  w->setUnloadingForCatalog(true);
  w->close();
  window_ = nullptr;
  ShowCatalogWindow([this] {
    // Back in the data directory, as the catalog leaves it.
    if (!Shared().DataDir.empty() && chdir(Shared().DataDir.c_str()) != 0) {
      // The data directory is gone; the file manager lists where it can.
    }
    ShowFileManager();
  });
}

void VuApp::Quit() {
  tray_.Remove();
  if (window_) {
    window_->setUnloadingForCatalog(true);  // no second quit from the close
    window_->close();
  }
  QApplication::quit();
}

void VuApp::BringBack() {
  if (!window_) return;
  frmNowFiles* w = window_;
  w->show();
  w->raise();
  w->activateWindow();
  w->Restore();
  w->FocusList();
}

void VuApp::Minimize() {
  if (!window_) return;
  // Without a notification area, a hidden window could never come back.
  if (ui::TrayIcon::Available() && tray_.added()) {
    window_->hide();
  } else {
    window_->showMinimized();
  }
}

}  // namespace vu
