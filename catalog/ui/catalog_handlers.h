// The windows the catalog window opens that stand on floors above it: the
// disk browser, the two searches and the duplicate search's options. The
// program installs them before its first window opens (app/window_handlers.h);
// one that is not installed does nothing.
#pragma once

#include <functional>

class QWidget;

namespace vu {

struct CatalogHandlers {
  // frDataBase, the disk browser of CurrentDisk; Main has closed.
  std::function<void()> OpenDiskBrowser;
  // frmMask2, the duplicate search's options, modal over `parent`.
  std::function<void(QWidget* parent)> OpenDuplicateOptions;
  // frmKensaku, the search by name (SearchMode 2) or title (3); Main has closed.
  std::function<void()> OpenSearchDialog;
  // frmDoumei, the duplicate-name search over SelectedDisks; Main has closed.
  std::function<void()> OpenDuplicateSearch;
};

void InstallCatalogHandlers(CatalogHandlers handlers);
const CatalogHandlers& InstalledCatalogHandlers();

}  // namespace vu
