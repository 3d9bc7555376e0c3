/*
 * Turns file, directory and index entries into their stored bytes and back, keeping no state
 * between calls. Encoding checks the numbers first, then lays texts and integers at fixed offsets;
 * texts go from UTF-8 to code page 932 on the way, unless the caller hands them over converted
 * already. Decoding rejects negative lengths, then takes plain ASCII texts byte for byte and sends
 * the rest through a slower character-counting path. The index is text instead: one function
 * appends an entry's seven lines, the other splits a whole index and keeps each entry's original
 * bytes beside its decoded values.
 */
#include "catalog/records.h"

#include "catalog/le_bytes.h"
#include "platform/text/cp932.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vu::catalog {
namespace {

using text::AppendUtf8FromCp932;
using text::Cp932CharCount;
using text::Cp932FromUtf8;
using text::Cp932Prefix;

// The conversion to unsigned wraps modulo 65536, so -1 becomes FF FF and GetLe16 reads it back as
// -1. A value outside 16 bits would lose its high bits silently, which is why the encoders check
// ranges before calling this.
void PutLe16(char* p, int v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<char>(u & 0xFF);
  p[1] = static_cast<char>(u >> 8);
}

void PutLe32(char* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// The signed cast extends the sign: bytes FF FF give -1, not 65535. The decoders' tests for
// negative lengths depend on it.
int GetLe16(const char* p) { return static_cast<std::int16_t>(le::Get16(p)); }

std::int32_t GetLe32(const char* p) { return static_cast<std::int32_t>(le::Get32(p)); }

bool FitsInt16(int v) { return v >= -32768 && v <= 32767; }

// Code page 932 bytes into a blank-padded field, cut at a character boundary.
void PutBytes(char* field, std::size_t size, std::string_view bytes) {
  // With a 150-byte field, a two-byte character that would start at the last byte is dropped
  // whole: 149 bytes of text are kept and one blank fills the rest.
  std::string_view fit = Cp932Prefix(bytes, size);
  std::memcpy(field, fit.data(), fit.size());
  std::memset(field + fit.size(), ' ', size - fit.size());
}

// Encodes `text` into a blank-padded field, cut at a character boundary.
void PutText(char* field, std::size_t size, const std::string& text) { PutBytes(field, size, Cp932FromUtf8(text)); }

// `n` bytes into `out`, which a loop over records reuses: a text of the
// length it has already (every date, many names) is copied over in place.
inline void Assign(std::string& out, const char* p, std::size_t n) {
  if (out.size() == n) {
    std::memcpy(out.data(), p, n);
  } else {
    out.assign(p, n);
  }
}

// True when the first `n` bytes of a field of at least 16 bytes are ASCII.
inline bool FieldPrefixIsAscii(const char* field, std::size_t n) {
  // Sixteen bytes are loaded even when n is smaller, so the field itself must be that long; the
  // 8-byte date field does not qualify and has its own test in DecodeFileRecord.
  if (n <= 16) {
    // Most names: the high bits of the field's first 16 bytes, those past
    // the text masked off.
#if defined(__SSE2__)
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(field))));
    // Bit k of `high` is the top bit of byte k. For n = 3 the mask is 7, so bytes 3 to 15 cannot
    // affect the answer; for n = 0 it is 0 and the empty text counts as ASCII.
    return (high & ((1u << n) - 1)) == 0;
#else
    unsigned char bytes[16];
    std::memcpy(bytes, field, 16);
    // Zero bytes count as ASCII, so whatever follows the text in the field cannot change the
    // result.
    for (std::size_t k = n; k < 16; ++k) bytes[k] = 0;
    return text::IsAscii(std::string_view(reinterpret_cast<const char*>(bytes), 16));
#endif
  }
  return text::IsAscii(std::string_view(field, n));
}

// The decoding of a text that is not plain ASCII, and of one cut short.
[[gnu::noinline]] void GetTextSlow(const char* field, std::size_t size, std::size_t want, std::string& out) {
  out.clear();
  std::size_t got = std::min(want, size);
  // A length beyond the field, such as 200 for a 150-byte name, means the text was cut on writing.
  // If the field is ASCII throughout, its bytes can still be copied without conversion.
  if (want > size && text::IsAscii(std::string_view(field, got))) {
    out.append(field, got);
  } else {
    got = AppendUtf8FromCp932(std::string_view(field, size), want, out);
  }
  // Trailing blanks go only when the field gave fewer characters than the length asks for. When
  // the count is reached, a blank at the end belongs to the text and stays.
  if (got < want) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
}

// The first `len` characters of a field; all of it when it holds fewer.
// Blanks after a cut text are the field's padding, not the text.
inline void GetText(const char* field, std::size_t size, int len, std::string& out) {
  const auto want = static_cast<std::size_t>(len);
  // The size test must come first: it keeps the ASCII check from reading beyond the field when the
  // stored length is larger than the field.
  if (want <= size && FieldPrefixIsAscii(field, want)) {
    // Most names: their bytes are their text.
    Assign(out, field, want);
  } else {
    GetTextSlow(field, size, want, out);
  }
}

Status Damaged(std::string text) { return Status::Fail(StoreError::Damaged, std::move(text)); }

}  // namespace

FileRecord MakeFileRecord(std::string name, std::string date, int dir_no, std::int64_t size,
                          std::string title) {
  FileRecord r;
  // Counted before the move, which may leave `name` empty; the title below follows the same order.
  r.NameLen = static_cast<int>(Cp932CharCount(name));
  r.Name = std::move(name);
  r.TitleLen = static_cast<int>(Cp932CharCount(title));
  r.Title = std::move(title);
  r.Date = std::move(date);
  r.DirNo = dir_no;
  r.Size = size;
  return r;
}

DirRecord MakeDirRecord(std::string name, int last_file, int parent) {
  DirRecord r;
  r.NameLen = static_cast<int>(Cp932CharCount(name));
  r.Name = std::move(name);
  r.LastFile = last_file;
  r.Parent = parent;
  return r;
}

Status EncodeFileRecord(const FileRecord& r, char out[kFileRecordSize]) {
  const std::string title = !r.Title.empty() || r.TitleLen > 0 ? Cp932FromUtf8(r.Title) : std::string();
  // The converted name and date are temporaries that the views point into. They live until the
  // call returns, so the call has to stay in this same expression.
  return EncodeFileRecordCp932({Cp932FromUtf8(r.Name), r.NameLen, title, r.TitleLen, Cp932FromUtf8(r.Date), r.DirNo, r.Size}, out);
}

Status EncodeFileRecordCp932(const FileRecordCp932& r, char out[kFileRecordSize]) {
  // The limit is the signed 16-bit range without negatives: a length of 40000 would read back as
  // -25536 and the decoder would refuse the record.
  if (r.NameLen < 0 || r.NameLen > 32767 || r.TitleLen < 0 || r.TitleLen > 32767) {
    return Damaged("NameLen または TitleLen が範囲外です");
  }
  if (!FitsInt16(r.DirNo)) return Damaged("DirNo が範囲外です (" + std::to_string(r.DirNo) + ")");
  if (r.Size < INT32_MIN || r.Size > INT32_MAX) return Damaged("Size が範囲外です (" + std::to_string(r.Size) + ")");
  // Reached after every check has passed, so a refused record leaves `out` untouched.
  std::memset(out, 0, kFileRecordSize);
  PutBytes(out, kNameField, r.Name);
  PutLe16(out + 150, r.NameLen);
  // A record without a title keeps the title field's zero bytes.
  if (!r.Title.empty() || r.TitleLen > 0) PutBytes(out + 152, kTitleField, r.Title);
  PutLe16(out + 312, r.TitleLen);
  PutBytes(out + 314, kDateField, r.Date);
  PutLe16(out + 322, r.DirNo);
  PutLe32(out + 324, static_cast<std::int32_t>(r.Size));
  return Status::Ok();  // Reserved (328) stays zero
}

Status EncodeDirRecord(const DirRecord& r, char out[kDirRecordSize]) {
  if (r.NameLen < 0 || r.NameLen > 32767) return Damaged("NameLen が範囲外です");
  // Negative values pass here and in DecodeDirRecord; whether they name a real file or directory
  // is left to the code that uses them.
  if (!FitsInt16(r.LastFile) || !FitsInt16(r.Parent)) return Damaged("LastFile または Parent が範囲外です");
  std::memset(out, 0, kDirRecordSize);
  PutText(out, kNameField, r.Name);
  PutLe16(out + 150, r.NameLen);
  PutLe16(out + 152, r.LastFile);
  PutLe16(out + 154, r.Parent);
  return Status::Ok();
}

namespace {

// The refusal of a negative length; apart so that the path of a good
// record stays short.
[[gnu::noinline]] Status NegativeLength(int name_len, int title_len) {
  if (name_len < 0) return Damaged("NameLen が負の値です (" + std::to_string(name_len) + ")");
  return Damaged("TitleLen が負の値です (" + std::to_string(title_len) + ")");
}

}  // namespace

Status DecodeFileRecordNumbers(const char* in, FileRecordNumbers& r) {
  r.NameLen = GetLe16(in + 150);
  r.TitleLen = GetLe16(in + 312);
  r.DirNo = GetLe16(in + 322);
  r.Size = GetLe32(in + 324);
  // The OR of two ints is negative exactly when at least one of them is, so a single branch covers
  // both lengths: 12 | -1 is -1. NegativeLength then finds out which one to report, the name
  // first.
  if ((r.NameLen | r.TitleLen) < 0) return NegativeLength(r.NameLen, r.TitleLen);
  return Status::Ok();
}

Status DecodeFileRecordName(const char* in, std::string& name) {
  const int name_len = GetLe16(in + 150), title_len = GetLe16(in + 312);
  if ((name_len | title_len) < 0) return NegativeLength(name_len, title_len);
  GetText(in, kNameField, name_len, name);
  return Status::Ok();
}

Status DecodeFileRecord(const char* in, FileRecord& r) {
  r.NameLen = GetLe16(in + 150);
  r.TitleLen = GetLe16(in + 312);
  r.DirNo = GetLe16(in + 322);
  r.Size = GetLe32(in + 324);
  if ((r.NameLen | r.TitleLen) < 0) return NegativeLength(r.NameLen, r.TitleLen);
  GetText(in, kNameField, r.NameLen, r.Name);
  if (r.TitleLen > 0) {
    GetText(in + 152, kTitleField, r.TitleLen, r.Title);
  } else {
    // `r` is reused between records, so without this the previous record's title would remain.
    r.Title.clear();
  }
  const std::string_view date(in + 314, kDateField);
  std::uint64_t date_word;
  // Copied because offset 314 need not be aligned for a 64-bit load. The mask tests the top bit of
  // each of the eight bytes, so byte order does not matter.
  std::memcpy(&date_word, date.data(), sizeof date_word);
  if ((date_word & 0x8080808080808080ull) == 0) {
    Assign(r.Date, date.data(), kDateField);
  } else {
    r.Date.clear();
    AppendUtf8FromCp932(date, kDateField, r.Date);
  }
  return Status::Ok();
}

Status DecodeDirRecord(const char* in, DirRecord& r) {
  r.NameLen = GetLe16(in + 150);
  r.LastFile = GetLe16(in + 152);
  r.Parent = GetLe16(in + 154);
  if (r.NameLen < 0) return Damaged("NameLen が負の値です (" + std::to_string(r.NameLen) + ")");
  GetText(in, kNameField, r.NameLen, r.Name);
  return Status::Ok();
}

// ---- the index ----

namespace {

constexpr const char* kFieldNames[7] = {"Name", "DirCount", "FileCount", "TotalBytes",
                                        "FreeBytes", "Genre", "Date"};

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

void AppendNumber(std::string& out, long long v) {
  // A blank takes the place of the sign: 5 gives " 5 " and -5 gives "-5 ". FormatDiskEntry keeps
  // the values within 32 bits, so the negation cannot overflow.
  out += v < 0 ? "-" : " ";
  out += std::to_string(v < 0 ? -v : v);
  out += " \r\n";
}

// A number line: the number with any blanks around it.
bool ParseNumber(std::string_view line, long long lo, long long hi, long long& v) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.empty()) return false;
  // std::from_chars accepts a minus sign but not a plus sign.
  if (line.front() == '+') line.remove_prefix(1);
  auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
  // The number must use up the whole line, so "12a" and "1 2" fail. `v` may already hold an
  // out-of-range value when this returns false.
  return ec == std::errc() && end == line.data() + line.size() && v >= lo && v <= hi;
}

std::string Printable(std::string_view line) {
  std::string s = text::Utf8FromCp932(line.substr(0, 40));
  for (char& c : s) {
    // Works on UTF-8 bytes: those of multi-byte characters are 0x80 or higher, so only control
    // characters are replaced.
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return s;
}

}  // namespace

Status FormatDiskEntry(const DiskEntry& e, std::string& out) {
  if (HasLineBreak(e.Name) || HasLineBreak(e.Genre) || HasLineBreak(e.Date)) {
    return Damaged("ディスク名・ジャンル・日付に改行は使えません");
  }
  if (e.DirCount < 0 || e.DirCount > kMaxRecordNumber || e.FileCount < 0 || e.FileCount > kMaxRecordNumber) {
    return Damaged("DirCount または FileCount が 0〜32767 の範囲外です");
  }
  if (e.TotalBytes < INT32_MIN || e.TotalBytes > INT32_MAX || e.FreeBytes < INT32_MIN || e.FreeBytes > INT32_MAX) {
    return Damaged("TotalBytes または FreeBytes が 32 ビットの範囲外です");
  }
  // Appends, so several entries can be built up in one string; the checks above run first, and a
  // refusal adds nothing.
  out += Cp932FromUtf8(e.Name) + "\r\n";
  AppendNumber(out, e.DirCount);
  AppendNumber(out, e.FileCount);
  AppendNumber(out, e.TotalBytes);
  AppendNumber(out, e.FreeBytes);
  out += Cp932FromUtf8(e.Genre) + "\r\n";
  out += Cp932FromUtf8(e.Date) + "\r\n";
  return Status::Ok();
}

Status ParseIndex(std::string_view bytes, std::vector<IndexEntry>& out, bool* tail_clean, std::string_view file) {
  out.clear();
  // Split into lines; `ends[i]` is the offset just past line i's line end.
  struct Line {
    std::string_view text;
    std::size_t end;
  };
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::size_t stop = nl == std::string_view::npos ? bytes.size() : nl;
    std::string_view text = bytes.substr(pos, stop - pos);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    pos = nl == std::string_view::npos ? bytes.size() : nl + 1;
    lines.push_back({text, pos});
  }
  std::size_t last_nonempty = 0;  // lines[0, last_nonempty) hold every non-empty line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].text.empty()) last_nonempty = i + 1;
  }

  std::size_t i = 0, start = 0;
  while (i < last_nonempty) {
    std::size_t number = out.size() + 1;
    // Empty lines at the end count here although they do not start an entry: one with empty Genre
    // and Date has its last non-empty line at FreeBytes, yet still has its seven lines. An empty
    // line between entries is not skipped but read as a Name.
    if (lines.size() - i < 7) {
      return Damaged(std::string(file) + " の " + std::to_string(number) + " 番目の項目が途中で切れています (" +
                     std::to_string(lines.size() - i) + " 行しかありません)");
    }
    IndexEntry ie;
    long long v[4] = {};
    static constexpr long long kLo[4] = {0, 0, INT32_MIN, INT32_MIN};
    static constexpr long long kHi[4] = {kMaxRecordNumber, kMaxRecordNumber, INT32_MAX, INT32_MAX};
    for (int k = 0; k < 4; ++k) {
      if (!ParseNumber(lines[i + 1 + k].text, kLo[k], kHi[k], v[k])) {
        return Damaged(std::string(file) + " の " + std::to_string(number) + " 番目の項目 (" +
                       std::to_string(i + 2 + k) + " 行目) の " + kFieldNames[1 + k] +
                       " が範囲内の数字ではありません: \"" + Printable(lines[i + 1 + k].text) + "\"");
      }
    }
    ie.entry.Name = text::Utf8FromCp932(lines[i].text);
    ie.entry.DirCount = static_cast<int>(v[0]);
    ie.entry.FileCount = static_cast<int>(v[1]);
    ie.entry.TotalBytes = v[2];
    ie.entry.FreeBytes = v[3];
    ie.entry.Genre = text::Utf8FromCp932(lines[i + 5].text);
    ie.entry.Date = text::Utf8FromCp932(lines[i + 6].text);
    std::size_t end = lines[i + 6].end;
    // A view into `bytes`, which must outlive `out`. Each entry starts where the one before ended,
    // so the raw parts joined together give the index back up to the last entry's end.
    ie.raw = bytes.substr(start, end - start);
    out.push_back(std::move(ie));
    start = end;
    i += 7;
  }
  // Reached on success only; after a failure the flag is not set. An empty index gives true, while
  // an extra empty line at the end or a last line without its '\n' gives false.
  if (tail_clean) {
    *tail_clean = start == bytes.size() && (bytes.empty() || bytes.back() == '\n');
  }
  return Status::Ok();
}

}  // namespace vu::catalog
