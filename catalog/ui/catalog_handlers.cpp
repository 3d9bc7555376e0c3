/*
 * Holds one process-wide set of window callbacks; installing replaces the whole set, and the
 * reference handed to readers follows later installs.
 */
#include "catalog/ui/catalog_handlers.h"

namespace vu {
namespace {

CatalogHandlers& Installed() {
  static CatalogHandlers handlers;
  return handlers;
}

}  // namespace

void InstallCatalogHandlers(CatalogHandlers handlers) { Installed() = std::move(handlers); }

const CatalogHandlers& InstalledCatalogHandlers() { return Installed(); }

}  // namespace vu
