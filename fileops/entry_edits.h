// The small file commands: rename, make directory and attributes. Each
// reports its failure by kind and leaves the message (or silence) to its
// window.
#pragma once

#include <string>
#include <vector>

#include "fileops/fs_port.h"

namespace vu::fileops {

// Renames `parent`/`from` to `parent`/`to`. Never replaces anything, not
// even an empty folder; a rename to the same name, or to an empty one,
// fails.
fs::FsError RenameEntry(FsPort& fs, const std::string& parent, const std::string& from,
                        const std::string& to);

// Makes the folder `parent`/`name`.
fs::FsError MakeDirectoryIn(FsPort& fs, const std::string& parent, const std::string& name);

// frmMakeDir2 closes on success and on a name it could never make there
// (the name exists, no permission); other failures keep it open.
bool MakeDirectoryCloses(fs::FsError e);

// The attribute boxes to tick for the entries (listed texts) of
// `source_dir`: read-only, hidden, system and archive, OR'd over every
// entry. A link, or an entry that cannot be read, ticks nothing.
unsigned AttributeTicks(FsPort& fs, const std::string& source_dir,
                        const std::vector<std::string>& entries);

// Gives every entry exactly `attributes` (the four bits above), one result
// per entry. A link is left alone (PathFileAccess): changing it would change
// what it points to.
std::vector<fs::FsError> ApplyAttributes(FsPort& fs, const std::string& source_dir,
                                         const std::vector<std::string>& entries,
                                         unsigned attributes);

}  // namespace vu::fileops
