/*
 * Parses one member header into a MemberHeader. ReadMemberHeader fetches the first 24 bytes, tells
 * the end of the archive from foreign data, and passes levels 0 and 1 to ReadLevel01, levels 2 and
 * 3 to ReadLevel23. Those read the header in full and, above level 0, gather extended headers in
 * an Extensions, which ApplyExtensions lays over the base fields. FinishPath then splits the raw
 * name; conversion to UTF-8 is a separate step for callers.
 */
#include "unlha/header_reader.h"

#include <ctime>

#include "platform/text/cp932.h"
#include "unlha/crc16.h"
#include "unlha/unlha.h"

namespace vu::unlha {
namespace {

// Larger headers do not occur in real archives; refusing them keeps a
// damaged size from making us read or allocate without bound.
constexpr uint64_t kMaxLevel3Header = 1 << 20;
// One level-1 extension is at most 65535 bytes, but the chain can go on, so this caps the running
// sum.
constexpr uint64_t kMaxLevel1Extensions = 1 << 20;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

// The gap from 0xA0 to 0xDF is left out because half-width katakana there are single bytes.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The range takes in 0x5C and 0x7C, the codes of the backslash and "|", which is why the name
// scans must step over whole pairs.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// An LZH method id has the form "-xxx-".
bool LooksLikeMethod(const uint8_t* p) { return p[0] == '-' && p[4] == '-'; }

// Bits from the low end: seconds/2 (5), minutes (6), hours (5), day (5), month (4), years since
// 1980 (7). 0x00210000 is day 1, month 1, year 0: midnight on 1 January 1980, read as local time.
// A zero day or month is raised to the first, and a time mktime cannot represent becomes 0.
int64_t FromDosTime(uint32_t t) {
  std::tm tm{};
  tm.tm_sec = static_cast<int>((t & 0x1F) * 2);
  tm.tm_min = static_cast<int>((t >> 5) & 0x3F);
  tm.tm_hour = static_cast<int>((t >> 11) & 0x1F);
  tm.tm_mday = static_cast<int>((t >> 16) & 0x1F);
  tm.tm_mon = static_cast<int>((t >> 21) & 0x0F) - 1;
  tm.tm_year = static_cast<int>((t >> 25) & 0x7F) + 80;
  tm.tm_isdst = -1;
  if (tm.tm_mday == 0) tm.tm_mday = 1;
  if (tm.tm_mon < 0) tm.tm_mon = 0;
  std::time_t r = std::mktime(&tm);
  return r == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(r);
}

// Fields gathered from the extended headers of levels 1 to 3.
struct Extensions {
  std::string filename, dirname;
  bool has_filename = false;
  bool has_crc = false;
  uint16_t header_crc = 0;
  uint64_t crc_field_at = 0;  // offset of the CRC inside the header bytes
  bool has_sizes = false;
  uint64_t packed = 0, original = 0;
  bool has_unix_time = false;
  uint32_t unix_time = 0;
  bool has_mode = false;
  uint16_t mode = 0;
  bool has_attr = false;
  uint16_t attr = 0;
};

// Data too short for its type leaves the field unset, and unknown types are skipped. When a type
// repeats, the last one wins. `d` need only live during the call, since names are copied.
void TakeExtension(uint8_t type, const uint8_t* d, size_t n, uint64_t data_at, Extensions& x) {
  switch (type) {
    case 0x00:
      if (n >= 2) { x.has_crc = true; x.header_crc = Le16(d); x.crc_field_at = data_at; }
      break;
    case 0x01: x.filename.assign(reinterpret_cast<const char*>(d), n); x.has_filename = true; break;
    case 0x02: x.dirname.assign(reinterpret_cast<const char*>(d), n); break;
    case 0x40: if (n >= 2) { x.has_attr = true; x.attr = Le16(d); } break;
    case 0x42: if (n >= 16) { x.has_sizes = true; x.packed = Le64(d); x.original = Le64(d + 8); } break;
    case 0x50: if (n >= 2) { x.has_mode = true; x.mode = Le16(d); } break;
    case 0x54: if (n >= 4) { x.has_unix_time = true; x.unix_time = Le32(d); } break;
    default: break;
  }
}

// Walks a chain of extended headers held in `buf` from `pos`, where the size
// of the first one is `next`. `word` is the width of the size fields.
bool WalkExtensions(const std::vector<uint8_t>& buf, size_t pos, uint64_t next, int word, Extensions& x) {
  while (next != 0) {
    // A size counts the type byte, the data and the size field that follows. With word 2 and next
    // 5, the type is at pos, two data bytes follow, and the next size is at pos + 3. The minimum
    // keeps data_len from wrapping and makes pos advance, so the walk ends.
    if (next < static_cast<uint64_t>(1 + word) || pos + next > buf.size()) return false;
    const uint8_t* e = buf.data() + pos;
    size_t data_len = static_cast<size_t>(next) - 1 - word;
    TakeExtension(e[0], e + 1, data_len, pos + 1, x);
    pos += static_cast<size_t>(next);
    next = word == 2 ? Le16(e + 1 + data_len) : Le32(e + 1 + data_len);
  }
  return true;
}

void FinishPath(const std::string& raw, MemberHeader& h) {
  // A link is stored as "name|target"; "|" can be the second byte of a
  // double-byte character, so look for it outside them.
  std::string name = raw;
  // Only this method carries links and directories. "a|b/c" gives the path a and the target b, c;
  // without a bar the member is a directory.
  if (h.method == "-lhd-") {
    for (size_t i = 0; i < raw.size(); ++i) {
      uint8_t b = static_cast<uint8_t>(raw[i]);
      if (IsLeadByte(b) && i + 1 < raw.size() && IsTrailByte(static_cast<uint8_t>(raw[i + 1]))) { ++i; continue; }
      if (b == '|') {
        name = raw.substr(0, i);
        h.is_symlink = true;
        h.link_target = SplitStoredPath(raw.substr(i + 1), &h.link_absolute);
        break;
      }
    }
    h.is_directory = !h.is_symlink;
  }
  h.path = SplitStoredPath(name, &h.absolute);
}

// What the extended headers of levels 1 to 3 say over the base header:
// sizes, mode, attributes, and the path (directory name, then the file name
// or, without one, `base_name`).
void ApplyExtensions(const Extensions& x, std::string base_name, MemberHeader& h) {
  if (x.has_sizes) { h.packed_size = x.packed; h.original_size = x.original; }
  if (x.has_mode) { h.has_unix_mode = true; h.unix_mode = x.mode; }
  if (x.has_attr) h.dos_attributes = static_cast<uint8_t>(x.attr);
  std::string raw = x.has_filename ? x.filename : std::move(base_name);
  if (!x.dirname.empty()) {
    std::string dir = x.dirname;
    // The directory may be stored without its closing separator; without this one, "a" and "b"
    // would join into the single name "ab".
    if (static_cast<uint8_t>(dir.back()) != 0xFF) dir += '\xFF';
    raw = dir + raw;
  }
  FinishPath(raw, h);
}

int ReadLevel01(ByteSource& src, const uint8_t* head, MemberHeader& h) {
  size_t hsize = head[0];
  std::vector<uint8_t> buf(hsize + 2);
  if (src.ReadAt(h.offset, buf.data(), buf.size()) != static_cast<long long>(buf.size())) return kErrorHeaderBroken;
  uint8_t sum = 0;
  // The sum runs modulo 256 over everything after the first two bytes, the size and the checksum
  // itself.
  for (size_t i = 2; i < buf.size(); ++i) sum = static_cast<uint8_t>(sum + buf[i]);
  const uint8_t* p = buf.data();
  if (hsize < 20) return kErrorHeaderBroken;  // the name length must be inside
  size_t name_len = p[21];
  // The smallest size with the name and the fixed fields after it inside; the reads below rely on
  // it. It is tested before the checksum, so a header too short reports kErrorHeaderBroken.
  size_t min = (h.level == 0 ? 22 : 25) + name_len;
  if (hsize < min) return kErrorHeaderBroken;
  if (sum != p[1]) return kErrorHeaderChecksum;
  h.packed_size = Le32(p + 7);
  h.original_size = Le32(p + 11);
  h.mtime = FromDosTime(Le32(p + 15));
  h.dos_attributes = p[19];
  std::string raw(reinterpret_cast<const char*>(p + 22), name_len);
  h.crc = Le16(p + 22 + name_len);
  h.header_size = hsize + 2;
  if (h.level == 0) {
    // LHa for UNIX adds 'U', a version byte, the time, mode, uid and gid.
    size_t ext = 24 + name_len;
    if (buf.size() >= ext + 12 && p[ext] == 'U') {
      h.os = 'U';
      h.mtime = Le32(p + ext + 2);
      h.has_unix_mode = true;
      h.unix_mode = Le16(p + ext + 6);
    } else {
      h.os = 'M';
    }
    FinishPath(raw, h);
    return kOk;
  }
  h.os = p[24 + name_len];
  // The last two bytes of the base header give the size of the first extension, 0 for none.
  uint64_t next = Le16(p + hsize);
  // The extended headers sit in front of the data and count in its size.
  Extensions x;
  std::vector<uint8_t> ext;
  uint64_t pos = h.offset + h.header_size;
  while (next != 0) {
    // Three bytes are the type and the next size field, so `next - 3` below cannot wrap.
    if (next < 3 || ext.size() + next > kMaxLevel1Extensions) return kErrorHeaderBroken;
    size_t at = ext.size();
    ext.resize(at + next);
    if (src.ReadAt(pos, ext.data() + at, next) != static_cast<long long>(next)) return kErrorHeaderBroken;
    pos += next;
    TakeExtension(ext[at], ext.data() + at + 1, next - 3, 0, x);
    next = Le16(ext.data() + at + next - 2);
  }
  // This must precede the subtraction, which would otherwise wrap. With a stored size of 1000 and
  // 40 bytes of extensions, the header grows by 40 and 960 bytes of data remain, so next_offset()
  // is unchanged.
  if (ext.size() > h.packed_size) return kErrorHeaderBroken;
  h.header_size += ext.size();
  h.packed_size -= ext.size();
  if (x.has_unix_time) h.mtime = x.unix_time;
  ApplyExtensions(x, std::move(raw), h);
  return kOk;
}

int ReadLevel23(ByteSource& src, const uint8_t* head, MemberHeader& h) {
  const int word = h.level == 2 ? 2 : 4;
  uint64_t total = 0;
  if (h.level == 2) {
    total = Le16(head);
    // The fixed part is 26 bytes, ending with the first extension's size; level 3 needs 32 because
    // its size fields are four bytes wide.
    if (total < 26) return kErrorHeaderBroken;
  } else {
    if (Le16(head) != 4) return kErrorHeaderBroken;
    uint8_t more[4];
    if (src.ReadAt(h.offset + 24, more, 4) != 4) return kErrorHeaderBroken;
    total = Le32(more);
    if (total < 32 || total > kMaxLevel3Header) return kErrorHeaderBroken;
  }
  std::vector<uint8_t> buf(static_cast<size_t>(total));
  if (src.ReadAt(h.offset, buf.data(), buf.size()) != static_cast<long long>(buf.size())) return kErrorHeaderBroken;
  const uint8_t* p = buf.data();
  h.packed_size = Le32(p + 7);
  h.original_size = Le32(p + 11);
  // Levels 2 and 3 store seconds since 1970 here, not a DOS time.
  h.mtime = Le32(p + 15);
  h.dos_attributes = p[19];
  h.crc = Le16(p + 21);
  h.os = p[23];
  h.header_size = total;
  size_t first = h.level == 2 ? 26 : 32;
  uint64_t next = h.level == 2 ? Le16(p + 24) : Le32(p + 28);
  Extensions x;
  if (!WalkExtensions(buf, first, next, word, x)) return kErrorHeaderBroken;
  if (x.has_crc) {
    // The stored CRC was computed with its own two bytes as zero, so they are cleared first.
    // TakeExtension accepted the field only with both bytes present, so these writes stay inside
    // `buf`.
    buf[x.crc_field_at] = 0;
    buf[x.crc_field_at + 1] = 0;
    if (Crc16(0, buf.data(), buf.size()) != x.header_crc) return kErrorHeaderChecksum;
  }
  ApplyExtensions(x, std::string(), h);
  return kOk;
}

}  // namespace

std::vector<std::string> SplitStoredPath(const std::string& raw, bool* absolute) {
  std::vector<std::string> parts;
  std::string cur;
  bool abs = false;
  auto flush = [&] {
    // Doubled separators and "." vanish, so "a//./b" gives a, b. A ".." is kept for the extractor
    // to refuse.
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    cur.clear();
  };
  for (size_t i = 0; i < raw.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(raw[i]);
    if (IsLeadByte(b) && i + 1 < raw.size() && IsTrailByte(static_cast<uint8_t>(raw[i + 1]))) {
      cur += raw[i];
      cur += raw[++i];
      continue;
    }
    if (b == '/' || b == '\\' || b == 0xFF) {
      if (i == 0) abs = true;
      flush();
      continue;
    }
    cur += raw[i];
  }
  flush();
  if (absolute) *absolute = abs;
  return parts;
}

std::string NameToUtf8(const std::string& raw) {
  std::string s = text::Utf8FromCp932(raw);
  // U+FFFD in the converted text is taken as the sign of bytes that do not fit the code page. If
  // they do not pass as UTF-8 either, this converted text is still returned.
  if (s.find("\xEF\xBF\xBD") != std::string::npos) {
    // Not code page 932; archives from Unix systems may hold UTF-8.
    bool valid = true;
    for (size_t i = 0; i < raw.size() && valid;) {
      uint8_t b = static_cast<uint8_t>(raw[i]);
      // The sequence length comes from the lead byte: 0xE8 >> 4 is 14, so three bytes. A stray
      // continuation byte such as 0x80 gives 0 and ends the test.
      int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (n == 0 || i + n > raw.size()) { valid = false; break; }
      for (int k = 1; k < n; ++k)
        if ((static_cast<uint8_t>(raw[i + k]) & 0xC0) != 0x80) valid = false;
      i += n;
    }
    if (valid) return raw;
  }
  return s;
}

std::string PathToUtf8(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) {
    if (!out.empty()) out += '/';
    // Each component picks its encoding by itself, so one path may mix both.
    out += NameToUtf8(c);
  }
  return out;
}

int ReadMemberHeader(ByteSource& src, uint64_t offset, bool first, MemberHeader& out) {
  out = MemberHeader{};
  out.offset = offset;
  uint8_t head[24];
  long long got = src.ReadAt(offset, head, sizeof head);
  if (got < 0) return kErrorArchiveRead;
  // An empty source is no archive, but a zero byte at the very start counts as an archive without
  // members.
  if (got == 0 || head[0] == 0) return first && got == 0 ? kErrorNotArchive : kEndOfArchive;
  if (got < 22 || !LooksLikeMethod(head + 2)) return first ? kErrorNotArchive : kErrorHeaderBroken;
  out.method.assign(reinterpret_cast<const char*>(head + 2), 5);
  out.level = head[20];
  int r;
  if (out.level == 0 || out.level == 1) {
    r = ReadLevel01(src, head, out);
  } else if (out.level == 2 || out.level == 3) {
    if (got < 24) return kErrorHeaderBroken;
    r = ReadLevel23(src, head, out);
  } else {
    return first ? kErrorNotArchive : kErrorVersion;
  }
  if (r != kOk) return r;
  uint64_t size = src.Size();
  // Subtracting in this order avoids a sum that could wrap, as an extension can give a 64-bit
  // packed size. The header is known to fit before its size is taken off.
  if (out.header_size > size - offset || out.packed_size > size - offset - out.header_size) return kErrorHeaderBroken;
  if (out.is_directory || out.is_symlink) out.original_size = 0;
  return kOk;
}

}  // namespace vu::unlha
