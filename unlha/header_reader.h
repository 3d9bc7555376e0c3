// Reading one member header of an LZH archive, levels 0 to 3, field by
// field. Names stay in the bytes they were stored in (code page 932 as a
// rule); paths are split at "\" only outside double-byte characters, so a
// name such as "表" (0x95 0x5C) stays whole, and at "/" and 0xFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unlha/byte_source.h"

namespace vu::unlha {

// Returned by ReadMemberHeader at the end of the archive (never by Unlha).
inline constexpr int kEndOfArchive = 1;

struct MemberHeader {
  uint64_t offset = 0;         // where the header starts
  uint64_t header_size = 0;    // bytes from `offset` to the data (level-1 extensions included)
  uint64_t packed_size = 0;    // bytes of data
  uint64_t original_size = 0;
  std::string method;          // "-lh5-", "-lhd-", ...
  int level = 0;
  uint8_t os = 0;
  uint8_t dos_attributes = 0;
  uint16_t crc = 0;            // CRC-16 of the original data
  int64_t mtime = 0;           // seconds since 1970
  bool has_unix_mode = false;
  uint16_t unix_mode = 0;

  // The stored path split into components, raw bytes; empty components and
  // "." are left out. `absolute` when it began with a separator.
  std::vector<std::string> path;
  bool absolute = false;
  bool is_directory = false;
  bool is_symlink = false;
  std::vector<std::string> link_target;  // components of a link's target
  bool link_absolute = false;

  uint64_t next_offset() const { return offset + header_size + packed_size; }
};

// Reads the header at `offset`. Returns 0, kEndOfArchive (a zero byte or the
// end of the data at `offset`), or kErrorHeaderBroken, kErrorHeaderChecksum,
// kErrorVersion, kErrorArchiveRead; kErrorNotArchive instead of
// kErrorHeaderBroken when `first` and the bytes are no LZH header at all.
// The member's data must lie inside the source, else kErrorHeaderBroken.
int ReadMemberHeader(ByteSource& src, uint64_t offset, bool first, MemberHeader& out);

// Splits a stored name into components at "/", 0xFF and at "\" outside
// double-byte characters of code page 932.
std::vector<std::string> SplitStoredPath(const std::string& raw, bool* absolute);

// The path joined with "/" and converted to UTF-8 for the file system:
// code page 932, or the bytes themselves when they are valid UTF-8 but not
// valid code page 932.
std::string PathToUtf8(const std::vector<std::string>& components);
std::string NameToUtf8(const std::string& raw);

}  // namespace vu::unlha
