// frmPack: the archive name for the pack command. OK packs every entry of
// SelectedNames into SourceDir + the typed name, one archiver call each;
// the dialog opens with the focus on ＯＫ, so Enter at once packs with an
// empty name (the archiver reports it).
#pragma once

#include "fileops/ui/name_dialog.h"

class QLabel;

namespace vu {

class frmPack : public NameDialog {
  Q_OBJECT
 public:
  explicit frmPack(QWidget* parent = nullptr);
  QLabel* Label1;

 protected:
  void Ok() override;
};

}  // namespace vu
