#include "unlha/header_writer.h"

#include "unlha/crc16.h"

namespace vu::unlha {
namespace {

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// One extended header: its type and data; its size goes into the field in
// front of it (the previous header's last two bytes).
void AddExtension(std::string& s, uint8_t type, const std::string& data) {
  Put16(s, static_cast<uint32_t>(3 + data.size()));
  s += static_cast<char>(type);
  s += data;
}

}  // namespace

std::string BuildLevel2Header(const NewHeader& h) {
  std::string dir;
  for (const auto& d : h.directories) {
    dir += d;
    dir += '\xFF';
  }
  std::string s;
  Put16(s, 0);  // total size, set below
  s += h.method.substr(0, 5);
  Put32(s, h.packed_size);
  Put32(s, h.original_size);
  Put32(s, h.mtime);
  s += '\x20';  // reserved
  s += '\x02';  // level
  Put16(s, h.crc);
  s += 'M';     // names in code page 932, MS-DOS attributes
  // The size field of each extension is written by AddExtension at the
  // position where the previous header ends.
  size_t crc_at = s.size() + 3;
  AddExtension(s, 0x00, std::string(2, '\0'));
  if (!h.filename.empty()) AddExtension(s, 0x01, h.filename);
  if (!dir.empty()) AddExtension(s, 0x02, dir);
  // The attributes and the code page only where a reader could not take
  // them for granted: they cost bytes in every header of a large archive.
  if (h.attributes != (h.method == "-lhd-" ? 0x10 : 0x20)) {
    std::string attr;
    Put16(attr, h.attributes);
    AddExtension(s, 0x40, attr);
  }
  bool ascii = true;
  for (unsigned char c : h.filename + dir)
    if (c >= 0x80 && c != 0xFF) ascii = false;
  if (!ascii) {
    std::string cp;
    Put32(cp, 932);  // names in code page 932
    AddExtension(s, 0x46, cp);
  }
  Put16(s, 0);  // no more extensions
  if ((s.size() & 0xFF) == 0) s += '\0';
  if (s.size() > 0xFFFF) return {};
  s[0] = static_cast<char>(s.size() & 0xFF);
  s[1] = static_cast<char>(s.size() >> 8);
  uint16_t crc = Crc16(0, s.data(), s.size());
  s[crc_at] = static_cast<char>(crc & 0xFF);
  s[crc_at + 1] = static_cast<char>(crc >> 8);
  return s;
}

}  // namespace vu::unlha
