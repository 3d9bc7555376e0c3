// Changing the disk list after registration: renaming a disk, deleting one,
// deleting the whole catalog. The windows ask the questions; these functions
// do the work and say what the user is to be told.
//
// Each change goes through the change journal (catalog_changes.h), so the
// index and the disk folders stay in step even when a crash cuts it short.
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
// holds a folder keeps its entry and its folder, and is reported.
EditOutcome DeleteAllDisks(const CatalogStore& store);

// The questions asked before deleting.
Notice DeleteDiskQuestion(std::string_view name);
Notice DeleteAllQuestion();

}  // namespace vu::catalog
