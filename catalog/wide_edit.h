// One file record of a wide disk retitled, removed or put in, without
// decoding the disk or reading more of its files than the edit changes.
// A title is written in place into the free room of wide.dat's text area
// (wide_file.h) with its record's fields, the header and the legacy
// record's title patched (PatchDiskFilesLocked). A record removed or put
// in splices the record table: the new wide.dat is written from the old
// one's runs, copied inside the kernel, its texts left where they are, and
// every sum follows from the old sums and the bytes that change. The
// legacy view is made from the old record files' bytes unless its folders
// change. What every reader sees afterwards is what encoding the edited
// whole disk (CommitWholeDisk) gives; the bytes may differ by texts no
// record points at. A file of version 1, or one whose free room is too
// small, is left to the caller, which writes the whole disk.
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

// Writes the edit through the journal with the legacy view and the index's
// counts that go with it. `done` false, nothing written, when the file
// cannot take the edit in place (see above).
Status CommitWideEdit(const CatalogStore& store, DiskForEdit& d, const WideRecordEdit& edit, bool& done);

}  // namespace vu::catalog
