/*
 * Exports the disk named in Shared().TransferDisk, which must be set before the user confirms. A
 * notice from the export keeps the dialog open; no notice closes it.
 */
#include "catalog/ui/frmDataSave.h"

#include <QApplication>

#include "catalog/disk_exchange.h"
#include "catalog/ui/catalog_window.h"
#include "platform/ui/dir_list_box.h"
#include "state/shared_state.h"

namespace vu {

frmDataSave::frmDataSave(QWidget* parent)
    : ExchangeDialog("frmDataSave", "データ書き込み", "データを格納するディレクトリを指定してください", parent) {}

// Hides the base class's Load, which is not virtual, so it must be called through this type.
void frmDataSave::Load() {
  ExchangeDialog::Load();
  (void)catalog::RemoveDeadExports(Dir1->path());
}

void frmDataSave::Ok() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  catalog::ExchangeResult r =
      catalog::ExportDisk(WorkingCatalog(), Shared().TransferDisk, ChosenDir());
  QApplication::restoreOverrideCursor();
  if (r) {
    Show(r->notice);
    return;
  }
  accept();
}

}  // namespace vu
