// Extraction ("x") and testing ("t") of an archive.
//
// Every member goes under `destination` with its stored path; separators at
// its start are dropped, as other archivers do with the rooted names
// ("\dir\file") that some of them store. A member whose path starts with a
// drive ("C:"), holds ".." or a NUL byte, or is empty, or a link whose target
// is absolute or climbs out of the destination, is left out and the call
// returns kErrorFileOpen; the others still extract.
// Directories are entered without following links, and each file or link is
// written to a temporary name in its directory and renamed into place, so
// nothing is ever written through a link that is already there.
#pragma once

#include <string>
#include <vector>

#include "unlha/byte_source.h"

namespace vu::unlha {

// What went wrong with one member, so that a caller can name it.
// kErrorPathTooLong there: the file system takes no name that long.
struct MemberError {
  std::string member;  // its stored path, UTF-8, "/" separated
  int code = 0;
};

// `patterns`: when not empty, only members whose path (UTF-8, "/"
// separated) or last component matches one of them by the wildcard match,
// case ignored for ASCII letters. A pattern that matches no member is put
// into `unmatched` (when given) and makes the call return kErrorFileOpen;
// the members that matched still extract. Returns 0 or the first error; a
// damaged header ends the walk and its code wins over errors of single
// members (and no pattern is then reported, since a later member might
// have matched it). Each member that failed goes into `errors` (when
// given), in archive order.
int ExtractArchive(ByteSource& src, const std::string& destination,
                   const std::vector<std::string>& patterns,
                   std::vector<std::string>* unmatched = nullptr,
                   std::vector<MemberError>* errors = nullptr);

// Decodes every member and checks its CRC; writes nothing. Each member that
// failed goes into `errors` (when given).
int TestArchive(ByteSource& src, std::vector<MemberError>* errors = nullptr);

}  // namespace vu::unlha
