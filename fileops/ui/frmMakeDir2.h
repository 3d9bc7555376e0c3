// frmMakeDir2: a new folder in the file manager's listed directory. A name
// that exists, or a folder it may not write to, closes the dialog without a
// word; any other failure keeps it open so the name can be corrected.
#pragma once

#include <string>

#include "fileops/ui/name_dialog.h"

namespace vu {

class frmMakeDir2 : public NameDialog {
  Q_OBJECT
 public:
  // Makes the folder in `listed_dir`. Opens with the focus on キャンセル.
  explicit frmMakeDir2(std::string listed_dir, QWidget* parent = nullptr);

 protected:
  void Ok() override;

 private:
  std::string listed_dir_;
};

}  // namespace vu
