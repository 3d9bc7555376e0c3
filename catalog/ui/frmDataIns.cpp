/*
 * Imports the chosen directory into the working catalog and closes whether or not the import was
 * refused, after showing any notice.
 */
#include "catalog/ui/frmDataIns.h"

#include <QApplication>
#include <QTimer>

#include "catalog/disk_exchange.h"
#include "catalog/ui/catalog_window.h"

namespace vu {

frmDataIns::frmDataIns(QWidget* parent)
    : ExchangeDialog("frmDataIns", "データ取得", "データが入っているディレクトリを指定してください", parent) {
  // Fixed border, no maximize box.
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  // The zero timer puts off the new catalog window until control is back in the event loop, after
  // the dialog's finished handlers have run.
  connect(this, &QDialog::finished, [] { QTimer::singleShot(0, [] { ShowMain(); }); });
}

void frmDataIns::Ok() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  catalog::ExchangeResult r = catalog::ImportDisk(WorkingCatalog(), ChosenDir(), {});
  QApplication::restoreOverrideCursor();
  if (r) Show(r->notice);
  accept();
}

}  // namespace vu
