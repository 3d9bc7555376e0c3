// One file record of a wide disk retitled, removed or put in, with the new
// wide.dat put together from the bytes of the old one: the unchanged runs
// of the text area are written straight from the mapped file and only the
// record table is copied, so an edit of a disk of a million records decodes
// none of them. The result is byte for byte what encoding the edited whole
// disk gives (CommitWholeDisk), which it replaces for a wide disk whose
// text area is packed the way the encoder packs it; for any other the
// caller falls back to the whole disk.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/file_records.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <string>
#include <string_view>

namespace vu::catalog {

struct WideRecordEdit {
  enum class Kind { Title, Remove, Insert };
  Kind kind = Kind::Title;
  int record = 0;     // the record retitled or removed, or the place the new one takes
  int dir_no = 0;     // the folder that holds it
  std::string text;   // Title: the new title; Insert: the new record's name
};

// Writes the edit through the journal (ReplaceDiskFilesLocked) with the
// legacy view and the index's counts recomputed from it. `done` false,
// nothing written, when d.wide's text area is not packed as the encoder
// packs it.
Status CommitWideEdit(const CatalogStore& store, DiskForEdit& d, const WideRecordEdit& edit, bool& done);

}  // namespace vu::catalog
