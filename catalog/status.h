// The result of a catalog operation: success, or a kind and a text that
// says what went wrong and where (file, entry or record number). The store
// never prints; callers choose what the user is told.
#pragma once

#include <string>
#include <utility>

namespace vu::catalog {

enum class StoreError {
  None,
  NotFound,  // a catalog file, a disk folder, a disk or a directory that is not there
  Damaged,   // a file whose content breaks the layout or its invariants
  BadName,   // a disk name that is not a single folder name, or a text a record cannot take
  Io,        // reading or writing failed (disk full, permissions, ...)
  Exists,    // the name is taken: a disk or a folder of that name is there
  Busy,      // another program is changing the catalog
  ReadOnly,  // the data directory cannot be written
  Full,      // the disk holds as many file records as a disk can (32,767)
};

struct Status {
  StoreError kind = StoreError::None;
  std::string error;
  int err = 0;  // the system's error number behind an Io failure, when there was one

  bool ok() const { return kind == StoreError::None; }
  explicit operator bool() const { return ok(); }

  static Status Ok() { return {}; }
  static Status Fail(StoreError kind, std::string text) { return {kind, std::move(text)}; }
};

}  // namespace vu::catalog
