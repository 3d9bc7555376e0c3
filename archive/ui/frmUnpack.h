// frmUnpack: the picker of the unpack command. OK extracts every LZH entry
// of SelectedNames into the highlighted directory, one archiver call each.
#pragma once

#include "fileops/ui/dir_picker.h"

namespace vu {

class frmUnpack : public DirPicker {
  Q_OBJECT
 public:
  explicit frmUnpack(QWidget* parent = nullptr);

 protected:
  void Ok() override;
};

}  // namespace vu
