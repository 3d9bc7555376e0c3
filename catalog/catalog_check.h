// Checks that the index and the disk folders agree and that each disk's
// records keep their invariants: what `zumora check` reports, and what the
// commands that change records and the imports look at before they trust
// a disk.
//
// Nothing here writes, takes a lock or prints. Each problem found is one
// line of text (UTF-8) naming the disk or folder and what is wrong, with
// the record numbers and the values found and expected.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

// The records of one disk against its index entry: the folder and both
// record files are there and readable; dir.dat holds exactly DirCount + 1
// whole records and file.dat at least FileCount (records after FileCount are
// stale and allowed), neither a partial one; the counts are in range; every
// record in use decodes; each directory's Parent is below it; LastFile never
// goes down and the last one is FileCount; each file record's DirNo is the
// directory whose range holds it. Appends to `findings`; true when it added
// none.
bool CheckDisk(const CatalogStore& store, const DiskEntry& entry, std::vector<std::string>& findings);

// The same checks of the records over the bytes of a disk's file.dat and
// dir.dat that are not in the catalog yet (an exported disk being imported).
bool CheckDiskBytes(const DiskEntry& entry, std::string_view file_bytes, std::string_view dir_bytes,
                    std::vector<std::string>& findings);

// The whole catalog when `disks` is empty, else only the disks named: a
// change journal waiting for recovery (or anything else under its name), a
// leftover temporary journal or mask file ("12345678.tmp"), names
// listed twice, unknown names, then CheckDisk for each entry; for the whole
// catalog also every folder that holds records but has no entry and every
// temporary folder (";…") left behind. Files of the data directory that are
// not folders are not looked at. Fails only when the index cannot be read.
Status CheckCatalog(const CatalogStore& store, const std::vector<std::string>& disks,
                    std::vector<std::string>& findings);

}  // namespace vu::catalog
