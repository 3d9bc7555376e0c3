// What both scan benchmarks do before a scan: a fresh data directory (its
// path in `data`), its settings with drive D: at TREE, the catalog files,
// and the disk name BENCH free. False when any of it fails.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "platform/drives/drives.h"
#include "platform/settings/settings_store.h"

namespace vu::bench {

inline bool PrepareScan(const std::string& tree, std::string& data) {
  char tmpl[] = "/tmp/vu-scan-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  data = tmpl;
  settings::UseStoreFile(data + "/settings.ini");
  WriteSetting("Drives", "D", tree);
  drives::DriveTable::Reload();
  if (chdir(data.c_str()) != 0) return false;
  catalog::CatalogStore store(".");
  (void)store.EnsureCatalogFiles();
  return catalog::CheckDiskFolderFree(store, "BENCH") == catalog::FolderResult::Free;
}

}  // namespace vu::bench
