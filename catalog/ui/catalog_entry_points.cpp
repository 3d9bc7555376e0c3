#include "catalog/ui/catalog_entry_points.h"

#include <QTimer>

#include "browse/ui/frDataBase.h"
#include "browse/ui/mask_editor.h"
#include "catalog/ui/catalog_window.h"
#include "search/ui/frmDoumei.h"
#include "search/ui/frmKensaku.h"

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

void OpenImportDialog() { BackToMain(); }     // frmDataIns
void RunLogImport(QWidget*) {}                // frmLogLoad
void OpenExportDialog(QWidget*) {}            // frmDataSave
void AddFileRecordCommand() {
  if (frDataBase* b = frDataBase::Current()) b->AddRecordCommand();
}

void DeleteFileRecordCommand() {
  if (frDataBase* b = frDataBase::Current()) b->DeleteRecordCommand();
}

}  // namespace vu
