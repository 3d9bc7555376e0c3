// Which dialogs ask the window manager to keep them off the task bar: the
// pickers and name dialogs of the file commands and the message boxes do,
// the two pickers that keep a task-bar button do not. And how the message
// boxes break their lines.
#include <QApplication>
#include <QLabel>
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

// The real boxes: off the task bar, and a line that fits the screen is
// never broken, so no word is split.
TEST(DialogTaskbar, MessageBoxesStayOffItAndKeepTheirLinesWhole) {
  ui::InstallQtMessageBox();
  const QString line = QString::fromUtf8("ライブラリ「FGALAV」から 12 枚のディスク、3456 個のファイルを登録しました。");
  bool seen = false, off = false, whole = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    seen = box != nullptr;
    off = ui::KeptOutOfTaskbar(box);
    if (auto* label = box ? box->findChild<QLabel*>("qt_msgbox_label") : nullptr) {
      whole = label->width() >= label->fontMetrics().horizontalAdvance(line);
    }
    if (box) box->accept();
  });
  ui::MsgBox((line + "\r名前の欄が空のファイル行 2 行は登録していません。").toStdString(), ui::MsgButtons::Ok,
             ui::MsgIcon::Information, "Vu");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(off);
  EXPECT_TRUE(whole);
}

}  // namespace
}  // namespace vu
