/*
 * Fills a CatalogHandlers with four callbacks, each building its window on demand and calling Load
 * before the user sees it, then hands the set over in one move. The duplicate options block in
 * exec() on a stack object, so that editor is gone when the callback returns.
 */
#include "app/window_handlers.h"

#include "browse/ui/frDataBase.h"
#include "browse/ui/mask_editor.h"
#include "catalog/ui/catalog_handlers.h"
#include "search/ui/frmDoumei.h"
#include "search/ui/frmKensaku.h"

namespace vu {

void InstallWindowHandlers() {
  CatalogHandlers h;
  h.OpenDiskBrowser = [] {
    auto* w = new frDataBase;
    w->Load();
    w->show();
  };
  h.OpenDuplicateOptions = [](QWidget* parent) {
    frmMask2 editor(parent);
    editor.Load();
    editor.exec();
  };
  h.OpenSearchDialog = [] {
    auto* d = new frmKensaku;
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->Load();
    d->show();
    d->activateWindow();
  };
  h.OpenDuplicateSearch = [] {
    auto* w = new frmDoumei;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The result of Load decides between showing the window and closing it unseen;
    // WA_DeleteOnClose, set beforehand, lets the close free it.
    if (!w->Load()) {
      w->close();
      return;
    }
    w->show();
  };
  InstallCatalogHandlers(std::move(h));
}

}  // namespace vu
