// A temporary folder in the data directory that becomes a disk folder only
// as the last step of a registration or an import (InstallDisk).
//
// Its name begins with ";", which no registered disk name holds, so it can
// never be taken for a disk. While the writer that made it lives, the folder
// is held with flock(2); recovery removes a temporary folder that no one
// holds, which is what a killed scan leaves.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/status.h"

#include <string>
#include <string_view>

namespace vu::catalog {

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();  // lets go of the folder; it stays unless Remove ran
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Makes ";new;<pid>-<n>;<disk>" and holds it. Takes the catalog lock for
  // the moment it takes (recovering first, as every change does), so
  // recovery cannot see it before it is held.
  Status Make(const CatalogStore& store, std::string_view disk);
  // Removes its files and the folder, then lets go.
  void Remove(const CatalogStore& store);
  // After InstallDisk: the folder is a disk now; only the hold goes.
  void Release();

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
};

// A name for a temporary folder that does not exist yet: `kind` is "new" or
// "old", `key` a text that keeps the names of one change apart.
std::string TempFolderName(const CatalogStore& store, std::string_view kind, std::string_view key);

// Takes the folder's hold if no one has it: true for a folder left by a
// writer that is gone. The hold is kept in `fd` for the caller to close.
bool TryHoldFolder(const CatalogStore& store, std::string_view folder, int& fd);
// The same for the folder at `path`, anywhere (an export's temporary folder).
bool TryHoldFolderAt(const std::string& path, int& fd);

}  // namespace vu::catalog
