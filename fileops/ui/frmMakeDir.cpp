/*
 * Asks for a folder name and makes that folder in Shared().NewDirParent, which the caller must set
 * before ShowMakeDir.
 */
#include "fileops/ui/frmMakeDir.h"

#include <QLineEdit>
#include <QPushButton>

#include "fileops/entry_edits.h"
#include "state/shared_state.h"

namespace vu {

frmMakeDir::frmMakeDir(QWidget* parent)
    : NameDialog({"frmMakeDir", "ディレクトリ作成", 4275, 1065, 1740, 2265, 120, 120, 3975, 360, 12,
                  1080, 2640, 600, 1455, 375, 9.75},
                 parent) {
  setTabOrder(Text1, Command1);
  setTabOrder(Command1, Command2);
  Text1->setFocus(Qt::OtherFocusReason);
}

// An empty name makes nothing, yet the dialog still closes as accepted.
void frmMakeDir::Ok() {
  if (!text().empty()) fileops::MakeDirectoryIn(fileops::CommandFs(), Shared().NewDirParent, text());
  accept();
}

void ShowMakeDir(QWidget* parent) {
  frmMakeDir dialog(parent);
  dialog.exec();
}

}  // namespace vu
