// The title of one catalogued file: what the title dialog frmInsTitle and
// `zumora title` store.
//
// The edit holds the writers' lock from its first read to its last write,
// reads the disk afresh and refuses one that CheckDisk does not pass
// (catalog/file_records.h), changes only the record's Title and TitleLen
// bytes, and commits the new file.dat through the change journal, so a crash
// leaves the old title or the new one. A failed edit changes nothing.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/file_records.h"
#include "catalog/status.h"

#include <string>
#include <string_view>

namespace vu::browse {

struct TitleEdit {
  // The title as stored and as every reader shows it: cut at 160 bytes,
  // "?" for a character code page 932 cannot hold.
  std::string Title;
  int Record = 0;  // the record whose title changed
};

// Gives the first record named `name` among the records of directory
// `dir_no` of `disk` (the range is read from dir.dat under the lock, not
// taken from the caller) the title `title`; an empty title clears it.
// NotFound when the directory holds no such name; BadName for a title with
// control characters.
catalog::Status SetTitle(const catalog::CatalogStore& store, std::string_view disk, int dir_no,
                         std::string_view name, std::string_view title, TitleEdit& out);
// The same on a disk the caller opened for the edit (OpenDiskForEdit),
// which the edit uses up.
catalog::Status SetTitle(const catalog::CatalogStore& store, catalog::DiskForEdit& d, int dir_no,
                         std::string_view name, std::string_view title, TitleEdit& out);

}  // namespace vu::browse
