#include "catalog/ui/catalog_entry_points.h"

#include <QTimer>

#include "browse/ui/frDataBase.h"
#include "browse/ui/mask_editor.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/frmDataIns.h"
#include "catalog/ui/frmDataSave.h"
#include "catalog/ui/frmLogLoad.h"

namespace vu {
namespace {

// Until a replacing window exists, the catalog window comes straight back,
// so the catalog is never left without a window.
void BackToMain() {
  QTimer::singleShot(0, [] { ShowMain(); });
}

}  // namespace

void OpenDuplicateOptions(QWidget* parent) {
  frmMask2 editor(parent);
  editor.Load();
  editor.exec();
}

void OpenDiskBrowser() {
  auto* w = new frDataBase;
  w->Load();
  w->show();
}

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

void OpenSearchDialog() { BackToMain(); }     // frmKensaku
void OpenDuplicateSearch() { BackToMain(); }  // frmDoumei
void OpenExportDialog(QWidget* parent) {
  frmDataSave d(parent);
  d.Load();
  d.exec();
}

void AddFileRecordCommand() {
  if (frDataBase* b = frDataBase::Current()) b->AddRecordCommand();
}

void DeleteFileRecordCommand() {
  if (frDataBase* b = frDataBase::Current()) b->DeleteRecordCommand();
}

}  // namespace vu
