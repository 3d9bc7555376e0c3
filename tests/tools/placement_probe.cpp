// Opens and closes every window that keeps a placement, three times each,
// on whatever display it is given, and prints what the settings hold after
// each round. Run by scripts/placement_roundtrip.sh under a real X server
// and window manager, where the window manager's frame and placement come
// into play; not part of the test run.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "browse/ui/frDataBase.h"
#include "catalog/ui/Main.h"
#include "catalog/ui/catalog_window.h"
#include "launch/ui/frmKakutyou.h"
#include "launch/ui/frmRunMenu.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/fonts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "search/ui/frmDoumei.h"
#include "search/ui/frmKenShow.h"
#include "state/shared_state.h"
#include "viewer/text_file.h"
#include "viewer/ui/frmView.h"

namespace {

using namespace vu;

// Long enough for the window manager to map and place the window.
constexpr int kShownMs = 800;

void Print(const char* section, int round) {
  std::printf("%-12s round %d:", section, round);
  for (const char* key : {"Left", "Top", "Width", "Height", "State"}) {
    const std::string v = ReadSetting(section, key, "");
    if (!v.empty()) std::printf(" %s=%s", key, v.c_str());
  }
  std::printf("\n");
  std::fflush(stdout);
}

// Shows the window `open` makes, lets it be placed, closes it as the user
// would and lets the closing finish; three rounds.
void RoundTrip(const char* section, const std::function<QWidget*()>& open, const std::function<void(QWidget*)>& close) {
  Print(section, 0);
  for (int round = 1; round <= 3; ++round) {
    QPointer<QWidget> w = open();
    w->show();
    QTest::qWait(kShownMs);
    close(w);
    QTest::qWait(200);
    // Whatever the closing opened in its place (the catalog window) goes
    // too, without being placed.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top != w) top->hide();
    }
    delete w.data();  // unless it deleted itself on closing
    Print(section, round);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::InstallFontSubstitutes();
  ui::MsgRecorder boxes;  // no box waits for an answer
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vu-placement-probe";
  std::filesystem::create_directories(dir);
  Shared().DataDir = dir.string();
  const std::string text = (dir / "memo.txt").string();
  std::ofstream(text) << "placement probe\r\n";

  RoundTrip("Main", [] { return ShowMain(); }, [](QWidget* w) { w->close(); });
  RoundTrip("frDataBase", [] {
    auto* w = new frDataBase;
    w->Load();
    return w;
  }, [](QWidget* w) { w->close(); });
  RoundTrip("frmKenShow", [] {
    Shared().SearchMode = 2;
    Shared().SearchPattern = std::string("*");  // GCC 12 warns falsely on a literal here
    auto* w = new frmKenShow;
    (void)w->Load();  // over no disks: the search ends at once
    return w;
  }, [](QWidget* w) { w->close(); });
  RoundTrip("frmDoumei", [] {
    Shared().SearchMode = 1;
    auto* w = new frmDoumei;
    (void)w->Load();
    return w;
  }, [](QWidget* w) { w->close(); });
  RoundTrip("frmView", [&text] {
    viewer::TextFile file;
    (void)viewer::LoadTextFile(text, file);
    auto* w = new frmView(text, std::move(file));
    w->Load();
    return w;
  }, [](QWidget* w) { static_cast<frmView*>(w)->ReturnCommand(); });
  // Stored maximized: it opens maximized, F2 gives back the normal
  // placement, and closing normal stores that placement, not the screen.
  WriteSetting("frmView", "State", "2");
  {
    viewer::TextFile file;
    (void)viewer::LoadTextFile(text, file);
    frmView v(text, std::move(file));
    v.Load();
    v.show();
    QTest::qWait(kShownMs);
    std::printf("frmView      opened %s\n", v.isMaximized() ? "maximized" : "normal");
    v.MaxWindowCommand();
    QTest::qWait(kShownMs);
    const QRect g = v.geometry();
    std::printf("frmView      after F2: %s at %d,%d %dx%d\n", v.isMaximized() ? "maximized" : "normal", g.x(), g.y(),
                g.width(), g.height());
    v.ReturnCommand();
    QTest::qWait(200);
    Print("frmView", 4);
  }
  RoundTrip("frmRunMenu", [&text] {
    Shared().LaunchFile = text;
    return new frmRunMenu;
  }, [](QWidget* w) { static_cast<frmRunMenu*>(w)->reject(); });
  RoundTrip("frmKakutyou", [] { return new frmKakutyou; }, [](QWidget* w) { static_cast<frmKakutyou*>(w)->reject(); });
  return 0;
}
