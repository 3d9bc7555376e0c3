// Changing the disk list after registration: renaming a disk, deleting one,
// deleting the whole catalog. The windows ask the questions; these functions
// do the work and say what the user is to be told.
//
// The index and the disk folders stay in step: a rename moves the folder
// first and puts it back when the index cannot be rewritten, so the index
// never names a folder that is not there under that name.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"

#include <optional>
#include <string>
#include <string_view>

namespace vu::catalog {

struct EditOutcome {
  enum class Kind {
    Done,       // the catalog changed
    Unchanged,  // nothing to do (a rename to the same name)
    Refused,    // the input was refused; `notice` says why
    Failed,     // a file operation failed; `notice` holds the error
  };
  Kind kind = Kind::Done;
  std::optional<Notice> notice;

  bool changed() const { return kind == Kind::Done; }
};

// Renames disk `old_name` to the half-width form of `typed`: refused when
// empty ("変更を中止しました"), when IsValidDiskName refuses it, or when
// another disk or folder has that name ("同じタイトル名は使えません").
EditOutcome RenameDisk(const CatalogStore& store, std::string_view old_name, std::string_view typed);

// Drops the disk's entry from the index, then removes its folder.
EditOutcome DeleteDisk(const CatalogStore& store, std::string_view name);

// Removes every disk's folder and empties the index. A disk whose folder
// cannot be removed keeps its entry, so the index still names what is left.
EditOutcome DeleteAllDisks(const CatalogStore& store);

// The questions asked before deleting.
Notice DeleteDiskQuestion(std::string_view name);
Notice DeleteAllQuestion();

}  // namespace vu::catalog
