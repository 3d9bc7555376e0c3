// "データ書き込み": the export of TransferDisk into the chosen
// directory, modal over the catalog window, which leaves its selection mode
// when the dialog closes.
#pragma once

#include "catalog/ui/exchange_dialog.h"

namespace vu {

class frmDataSave : public ExchangeDialog {
  Q_OBJECT
 public:
  explicit frmDataSave(QWidget* parent = nullptr);
  // As every exchange dialog's, and the folder it starts on loses the
  // temporary folders of exports that were killed.
  void Load();

 protected:
  // Writes the folder; closes the dialog when it is there, otherwise says
  // why and stays open for another choice.
  void Ok() override;
};

}  // namespace vu
