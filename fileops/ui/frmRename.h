// frmRename: renames SourceDir + RenameFrom to the typed name. A rename
// that fails (the name exists, is empty or the same) is ignored.
#pragma once

#include "fileops/ui/name_dialog.h"

class QTimer;

namespace vu {

class frmRename : public NameDialog {
  Q_OBJECT
 public:
  explicit frmRename(QWidget* parent = nullptr);
  QTimer* Timer1;  // puts the caret after the name once the dialog shows

 protected:
  void Ok() override;
};

}  // namespace vu
