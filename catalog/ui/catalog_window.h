// The road through the catalog's windows: the catalog window Main is made
// anew each time it appears (so it rereads the index), and leaving it by
// "戻る" or its close box runs what the file manager gave ShowCatalogWindow.
#pragma once

#include <functional>

#include "catalog/catalog_store.h"

namespace vu {

// The catalog the windows work on: the data directory, which the program
// makes its working directory before the catalog window loads.
inline catalog::CatalogStore WorkingCatalog() { return catalog::CatalogStore("."); }

class Main;

// Loads and shows a new catalog window.
Main* ShowMain();

// The catalog window now open, or null.
Main* CurrentMain();

// The catalog window "ズモラ" (Main), shown not modally; `on_close` runs when
// the catalog is left by "戻る" or the close box.
void ShowCatalogWindow(std::function<void()> on_close);

// Runs the file manager's return, once per visit to the catalog.
void LeaveCatalog();

}  // namespace vu
