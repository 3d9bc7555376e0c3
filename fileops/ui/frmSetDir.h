// frmSetDir: a directory for the jump list. OK sets PickedDir to the
// highlighted directory with its trailing separator; キャンセル empties it.
#pragma once

#include "fileops/ui/dir_picker.h"

namespace vu {

class frmSetDir : public DirPicker {
  Q_OBJECT
 public:
  explicit frmSetDir(QWidget* parent = nullptr);

 protected:
  void Ok() override;
  void Cancelled() override;
};

}  // namespace vu
