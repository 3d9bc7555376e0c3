// frmSettingAlfa: a program for an extension association. Enter in the
// directory list moves on to the file list (programs by pattern and by
// execute bit); OK sets PickedProgram; キャンセル empties it.
#pragma once

#include "fileops/ui/dir_picker.h"

namespace vu {

class frmSettingAlfa : public DirPicker {
  Q_OBJECT
 public:
  explicit frmSettingAlfa(QWidget* parent = nullptr);

 protected:
  void Ok() override;
  void Cancelled() override;
};

}  // namespace vu
