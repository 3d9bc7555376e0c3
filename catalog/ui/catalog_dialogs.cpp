#include "catalog/ui/catalog_dialogs.h"

#include "browse/ui/frDataBase.h"
#include "browse/ui/mask_editor.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/frmDataIns.h"
#include "catalog/ui/frmDataSave.h"
#include "catalog/ui/frmLogLoad.h"
#include "search/ui/frmDoumei.h"
#include "search/ui/frmKensaku.h"

namespace vu {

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

void OpenSearchDialog() {
  auto* d = new frmKensaku;
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->Load();
  d->show();
  d->activateWindow();
}

void OpenDuplicateSearch() {
  auto* w = new frmDoumei;
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (!w->Load()) {
    w->close();
    return;
  }
  w->show();
}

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
