// Vu: the file manager, the disk catalog, one set of settings.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/vu_app.h"
#include "app/window_handlers.h"
#include "platform/process/single_instance.h"
#include "platform/text/version.h"
#include "platform/ui/focus_marks.h"
#include "platform/ui/fonts.h"
#include "platform/ui/program_end.h"
#include "platform/ui/qt_message_box.h"
#include "platform/ui/tray_icon.h"
#include "state/shared_state.h"

namespace {

// --version and --help answer on standard output before anything else: no
// display, window, tray or lock is needed. Other arguments go to Qt.
bool AnswerInfoOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vu %.*s\n", static_cast<int>(vu::kVersion.size()), vu::kVersion.data());
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(
          "使い方: vu [--help | --version]\n"
          "キー操作のファイラーとディスクカタログ「ズモラ」。作業フォルダをデータディレクトリとして開きます。\n"
          "詳しくは man vu\n",
          stdout);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerInfoOption(argc, argv)) return 0;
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
  int code = 0;
  {
    vu::VuApp vu_app;
    vu_app.ShowFileManager();
    code = app.exec();
  }  // the tray icon and the file manager go first
  return vu::ui::EndProgram(code);
}
