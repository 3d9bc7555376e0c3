// Adding files and directories to an archive ("a").
//
// Each name is taken relative to `base` (absolute names too, when they lie
// below it; otherwise by their last component) and stored with that path; a
// directory is stored with everything below it, empty directories
// included. Links to files are stored as the files; links to directories
// below a named directory are left out, so a loop of links cannot recurse.
// A member of the same path is replaced in its place; every other member is
// copied byte for byte. The new archive is written to a temporary file
// beside the old one and renamed over it only when complete, so a failed
// call leaves an existing archive as it was.
#pragma once

#include <string>
#include <vector>

namespace vu::unlha {

// Paths in UTF-8. Returns 0, kErrorNoArchiveName, kErrorCommand (no names:
// the archive is neither made nor changed), kErrorArchiveOpen, the
// code of a damaged existing archive, kErrorFileOpen (a name that does not
// exist or cannot be read), kErrorPathTooLong, kErrorTempFile,
// kErrorDiskSpace, kErrorWrite or kErrorMemory (a file of 4 GiB or more).
// Two different files whose names come out the same in code page 932 (a
// character it lacks becomes "?") cannot both be stored: the first is, the
// rest of the archive is written, and the call returns kErrorDuplicateName.
int AddToArchive(const std::string& archive, const std::string& base,
                 const std::vector<std::string>& names);

}  // namespace vu::unlha
