// frmFileMove: the destination of a move. OK moves SelectedNames into the
// highlighted directory as a job; a move that stopped tells why and stays
// open with the entries still to go, so a second OK goes on there.
#pragma once

#include "fileops/ui/dir_picker.h"

namespace vu {

class frmFileMove : public DirPicker {
  Q_OBJECT
 public:
  explicit frmFileMove(QWidget* parent = nullptr);

 protected:
  void Ok() override;
};

}  // namespace vu
