// The members of an archive as a list ("l").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unlha/byte_source.h"

namespace vu::unlha {

struct MemberInfo {
  std::string path;         // UTF-8, "/" separated, as stored
  std::string method;
  uint64_t original_size = 0;
  uint64_t packed_size = 0;
  int64_t mtime = 0;
  int level = 0;
  bool directory = false;
  bool symlink = false;
  std::string link_target;  // UTF-8
};

// Returns 0 or the code of the first header that cannot be read; the
// members before it are in `out` either way.
int ListArchive(ByteSource& src, std::vector<MemberInfo>& out);

// One line per member: method, original size, packed size, path.
std::string FormatListing(const std::vector<MemberInfo>& members);

}  // namespace vu::unlha
