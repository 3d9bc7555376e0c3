#include "fileops/ui/frmMakeDir2.h"

#include <QLineEdit>
#include <QPushButton>

#include "fileops/entry_edits.h"

namespace vu {

frmMakeDir2::frmMakeDir2(std::string listed_dir, QWidget* parent)
    : NameDialog({"frmMakeDir2", "ディレクトリ作成", 4320, 1065, 1725, 3735, 120, 120, 3975, 360, 12, 1080,
                  2640, 600, 1455, 375, 9.75},
                 parent),
      listed_dir_(std::move(listed_dir)) {
  setTabOrder(Command2, Command1);
  setTabOrder(Command1, Text1);
  Command2->setFocus(Qt::OtherFocusReason);
}

void frmMakeDir2::Ok() {
  if (text().empty()) {
    reject();
    return;
  }
  // A name that exists, or a folder it may not write to, closes the dialog;
  // any other failure keeps it open so the name can be corrected.
  if (fileops::MakeDirectoryCloses(fileops::MakeDirectoryIn(fileops::CommandFs(), listed_dir_, text())))
    accept();
}

}  // namespace vu
