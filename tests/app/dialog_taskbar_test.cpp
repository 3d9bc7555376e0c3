// Which dialogs ask the window manager to keep them off the task bar: the
// pickers and name dialogs of the file commands and the message boxes do,
// the two pickers that keep a task-bar button do not.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "archive/ui/frmPack.h"
#include "archive/ui/frmUnpack.h"
#include "fileops/ui/frmFileMove.h"
#include "fileops/ui/frmMakeDir.h"
#include "fileops/ui/frmRename.h"
#include "fileops/ui/frmSetDir.h"
#include "fileops/ui/frmToCopy.h"
#include "fileops/ui/frmZokusei.h"
#include "launch/ui/frmKakutyouSetting.h"
#include "launch/ui/frmSettingAlfa.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_message_box.h"
#include "platform/ui/taskbar.h"
#include "tests/platform/temp_settings.h"

namespace vu {
namespace {

template <class T>
std::unique_ptr<QWidget> Make(QWidget* owner) {
  return std::make_unique<T>(owner);
}

TEST(DialogTaskbar, ThePickersAndNameDialogsStayOffItAndTwoPickersKeepTheirButton) {
  testing::TempSettings settings;
  QWidget owner;
  struct Case {
    const char* name;
    std::unique_ptr<QWidget> (*make)(QWidget*);
    bool off_taskbar;
  } cases[] = {
      {"frmToCopy", Make<frmToCopy>, true},        {"frmFileMove", Make<frmFileMove>, true},
      {"frmUnpack", Make<frmUnpack>, true},        {"frmRename", Make<frmRename>, true},
      {"frmPack", Make<frmPack>, true},            {"frmMakeDir", Make<frmMakeDir>, true},
      {"frmZokusei", Make<frmZokusei>, true},      {"frmKakutyouSetting", Make<frmKakutyouSetting>, true},
      {"frmSetDir", Make<frmSetDir>, false},       {"frmSettingAlfa", Make<frmSettingAlfa>, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> d = c.make(&owner);
    EXPECT_EQ(ui::KeptOutOfTaskbar(d.get()), c.off_taskbar);
    // Transient for its owner: the window manager keeps it over the owner.
    EXPECT_EQ(d->parentWidget(), &owner);
    EXPECT_TRUE(d->isWindow());
  }
}

TEST(DialogTaskbar, MessageBoxesStayOffIt) {
  ui::InstallQtMessageBox();
  bool seen = false, off = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    seen = box != nullptr;
    off = ui::KeptOutOfTaskbar(box);
    if (box) box->accept();
  });
  ui::MsgBox("確認", ui::MsgButtons::Ok, ui::MsgIcon::Information, "Vu");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(off);
}

}  // namespace
}  // namespace vu
