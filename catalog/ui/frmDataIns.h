// "データ取得": the import of an exported disk folder. It takes the catalog
// window's place; closing it by any way shows the catalog window again,
// which reads the index anew.
#pragma once

#include "catalog/ui/exchange_dialog.h"

namespace vu {

class frmDataIns : public ExchangeDialog {
  Q_OBJECT
 public:
  explicit frmDataIns(QWidget* parent = nullptr);

 protected:
  // Imports the chosen directory under the hourglass, says why when it is
  // refused, and closes.
  void Ok() override;
};

}  // namespace vu
