// frmToCopy: the destination of a copy. OK copies SelectedNames into the
// highlighted directory as a job with progress and 中止, tells what it could
// not copy in one box, and closes.
#pragma once

#include "fileops/ui/dir_picker.h"

namespace vu {

class frmToCopy : public DirPicker {
  Q_OBJECT
 public:
  explicit frmToCopy(QWidget* parent = nullptr);

 protected:
  void Ok() override;
};

}  // namespace vu
