// frmMakeDir: a new folder in a picker's open directory (NewDirParent).
// Nothing is reported: a folder that could not be made simply does not
// appear when the picker re-reads its list.
#pragma once

#include "fileops/ui/name_dialog.h"

namespace vu {

class frmMakeDir : public NameDialog {
  Q_OBJECT
 public:
  explicit frmMakeDir(QWidget* parent = nullptr);

 protected:
  void Ok() override;
};

// Opens frmMakeDir modally.
void ShowMakeDir(QWidget* parent);

}  // namespace vu
