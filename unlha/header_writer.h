// Writing level-2 member headers: the fixed part, then the extended headers
// for the header CRC, the file name, the directory name (components each
// followed by 0xFF), the MS-DOS attributes unless they are the usual ones,
// and the code page 932 when a name holds more than ASCII.
// When the low byte of the header size would be 0 a pad byte is added,
// since a reader would take that byte for the end of the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vu::unlha {

struct NewHeader {
  std::vector<std::string> directories;  // code page 932 components
  std::string filename;                  // empty for a directory entry
  std::string method = "-lh5-";
  uint32_t packed_size = 0;
  uint32_t original_size = 0;
  uint32_t mtime = 0;                    // seconds since 1970
  uint16_t crc = 0;
  uint8_t attributes = 0x20;
};

// The header bytes, or an empty string when the names do not fit in the
// 16-bit header size.
std::string BuildLevel2Header(const NewHeader& h);

}  // namespace vu::unlha
