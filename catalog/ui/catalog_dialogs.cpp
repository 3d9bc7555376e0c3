/*
 * Opens three of the catalog's dialogs: the import stays open by itself and is deleted on closing,
 * the other two live only during the call.
 */
#include "catalog/ui/catalog_dialogs.h"

#include "catalog/ui/frmDataIns.h"
#include "catalog/ui/frmDataSave.h"
#include "catalog/ui/frmLogLoad.h"

namespace vu {

void OpenImportDialog() {
  auto* d = new frmDataIns;
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->Load();
  d->show();
  d->activateWindow();
}

void RunLogImport(QWidget* parent) {
  frmLogLoad form(parent);
  form.Load();
}

void OpenExportDialog(QWidget* parent) {
  frmDataSave d(parent);
  d.Load();
  d.exec();
}

}  // namespace vu
