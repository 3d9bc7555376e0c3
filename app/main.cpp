// Vu: the file manager, the disk catalog, one set of settings.
#include <QApplication>

#include <unistd.h>

#include "app/vu_app.h"
#include "app/window_handlers.h"
#include "platform/process/single_instance.h"
#include "platform/ui/focus_marks.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qt_message_box.h"
#include "platform/ui/tray_icon.h"
#include "state/shared_state.h"

int main(int argc, char** argv) {
  char buf[4096];
  vu::Shared().DataDir = getcwd(buf, sizeof buf) ? buf : "/";
  // A second start ends at once: no window, no tray, no settings touched.
  vu::process::SingleInstance instance(vu::process::DefaultLockPath());
  if (!instance.acquired()) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Vu");
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(vu::ui::ProgramIcon());
  vu::ui::InstallFontSubstitutes();
  vu::ui::ShowFocusMarksAlways();
  vu::ui::LoadQtTranslations(app);
  vu::ui::InstallQtMessageBox();

  vu::InstallWindowHandlers();
  vu::VuApp vu_app;
  vu_app.ShowFileManager();
  return app.exec();
}
