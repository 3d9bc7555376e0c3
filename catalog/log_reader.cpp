#include "catalog/log_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/text/cp932.h"
#include "platform/text/halfwidth.h"

namespace vu::catalog {
namespace {

constexpr char kOpen[] = "\x81\x83";   // ＜
constexpr char kClose[] = "\x81\x84";  // ＞
constexpr char kHeading[] = "\x81\x7c LIB ";  // "－ LIB "
constexpr std::string_view kPrompt = "LIB>";
constexpr std::size_t kIdWindow = 17;  // "???##### ##/##/##"

const std::string& MenuLine() {
  static const std::string s = text::Cp932FromUtf8(
      "データライブラリ (1:データ一覧  2:検索  3:ｱｯﾌﾟﾛｰﾄﾞ（無料）  4:ﾀﾞｳﾝﾛｰﾄﾞ  E:終了)");
  return s;
}

const std::string& ListingHeader() {
  static const std::string s = text::Cp932FromUtf8("番号  ID       登録日付 バイト  参照   データ名");
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The byte after the character that starts at `i`.
std::size_t NextChar(std::string_view s, std::size_t i) {
  return i + (text::IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1);
}

// The first character start at or after `column`, walking from the
// character start `from`; the item's end when there is none.
std::size_t CharStartAt(std::string_view s, std::size_t from, std::size_t column) {
  std::size_t i = from;
  const std::size_t stop = std::min(column, s.size());
  while (i < stop) {
    // ASCII, a byte to a character, eight at a time.
    i = i + 8 <= stop && text::IsAscii(s.substr(i, 8)) ? i + 8 : NextChar(s, i);
  }
  return std::min(i, s.size());
}

std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i)) ++n;
  return n;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// An 8-byte word of the ID window, tested at once: the bytes under
// `fixed` must be `value`, those under `digits` '0' to '9'.
struct WindowWord {
  std::uint64_t fixed, value, digits;
};

// Built from the window's shape in the machine's byte order, as the word
// is loaded.
constexpr WindowWord WindowWordAt(std::size_t from) {
  constexpr char kShape[] = "???##### ##/##/##";
  std::array<unsigned char, 8> fixed{}, value{}, digits{};
  for (std::size_t k = 0; k < 8; ++k) {
    const char c = kShape[from + k];
    if (c == '#') {
      digits[k] = 0xFF;
    } else if (c != '?') {
      fixed[k] = 0xFF;
      value[k] = static_cast<unsigned char>(c);
    }
  }
  return {std::bit_cast<std::uint64_t>(fixed), std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(digits)};
}

bool WordFits(const char* p, const WindowWord& w) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if ((word & w.fixed) != w.value) return false;
  // Each digit byte less '0' must be below 10: adding 0x76 sets its top bit
  // otherwise, and a byte of 0x80 or more has it set already.
  const std::uint64_t t = (word ^ 0x3030303030303030ull) & w.digits;
  return (((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull) == 0;
}

// "???##### ##/##/##" at `at`, bytes of an item: two overlapping words,
// the one with the slashes first, since it turns away almost every other
// item at once.
bool IdWindowMatches(std::string_view s, std::size_t at) {
  static constexpr WindowWord kDate = WindowWordAt(9), kId = WindowWordAt(1);
  if (s.size() < at + kIdWindow) return false;
  return WordFits(s.data() + at + 9, kDate) && WordFits(s.data() + at + 1, kId);
}

// The number at the start of the 7 size columns at `at`, after their
// blanks: read as one word, without a branch per byte, where the word's
// byte order allows. The columns may be cut short by the item's end.
std::int64_t SizeNumber(std::string_view item, std::size_t at) {
  const std::string_view field = item.substr(std::min(item.size(), at), 7);
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The 8th byte is 0, which is neither blank nor digit. A whole word is
    // loaded where the item holds one: filling it byte by byte would stall
    // the load that follows.
    std::uint64_t w = 0;
    if (at + 8 <= item.size()) {
      std::memcpy(&w, item.data() + at, 8);
      w &= 0x00FFFFFFFFFFFFFFull;
    } else {
      std::memcpy(&w, field.data(), field.size());
    }
    const std::uint64_t x = w ^ 0x2020202020202020ull;
    const std::uint64_t blank = ~(((x & kLow7) + kLow7) | x | kLow7);
    const int lead = __builtin_ctzll(~blank & kHigh) / 8;
    const std::uint64_t d = (w ^ 0x3030303030303030ull) >> (8 * lead);
    const std::uint64_t not_digit = (((d & kLow7) + 0x7676767676767676ull) | d) & kHigh;
    const int run = __builtin_ctzll(not_digit) / 8;  // the 8th byte, 0, ends the run
    if (run == 0) return 0;
    // The digits moved to the top of the word, zeros below them, then
    // summed in pairs, fours and eights.
    std::uint64_t v = (d << (8 * (8 - run))) & 0x0F0F0F0F0F0F0F0Full;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
    return static_cast<std::int64_t>(v);
  } else {
    std::size_t k = 0;
    std::int64_t n = 0;
    while (k < field.size() && field[k] == ' ') ++k;
    for (; k < field.size() && IsDigit(field[k]); ++k) n = n * 10 + (field[k] - '0');
    return n;
  }
}

// The commas and line ends of a block, in order. They are found 64 bytes at
// a time into a bit mask and handed out from it: items are a few dozen bytes
// long, so finding the next one must cost little more than a bit scan.
class Delimiters {
 public:
  explicit Delimiters(std::string_view s) : s_(s) { mask_ = MaskAt(0); }

  // The next delimiter after the last one handed out; the size when none.
  std::size_t Next() {
    while (mask_ == 0) {
      if (base_ + 64 >= s_.size()) return s_.size();
      base_ += 64;
      mask_ = MaskAt(base_);
    }
    const std::size_t at = base_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
    mask_ &= mask_ - 1;
    return at;
  }

 private:
  // Bit k for a delimiter at base + k.
  std::uint64_t MaskAt(std::size_t base) const {
    if (base + 64 <= s_.size()) return WholeMask(s_.data() + base);
    std::uint64_t m = 0;
    for (std::size_t k = 0; base + k < s_.size(); ++k) {
      if (s_[base + k] == '\n' || s_[base + k] == ',') m |= std::uint64_t{1} << k;
    }
    return m;
  }

  static std::uint64_t WholeMask(const char* p);

  std::string_view s_;
  std::size_t base_ = 0;
  std::uint64_t mask_ = 0;
};

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline std::uint32_t HalfMaskAvx2(const char* q) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(',')))));
}

__attribute__((target("avx2"))) std::uint64_t MaskAvx2(const char* p) {
  return HalfMaskAvx2(p) | std::uint64_t{HalfMaskAvx2(p + 32)} << 32;
}

std::uint64_t MaskSse2(const char* p) {
  const __m128i line_end = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(',');
  std::uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m |= std::uint64_t{static_cast<std::uint16_t>(
             _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, line_end), _mm_cmpeq_epi8(v, comma))))}
         << (16 * k);
  }
  return m;
}

std::uint64_t Delimiters::WholeMask(const char* p) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? MaskAvx2(p) : MaskSse2(p);
}
#else
std::uint64_t Delimiters::WholeMask(const char* p) {
  std::uint64_t m = 0;
  for (int k = 0; k < 64; ++k) {
    if (p[k] == '\n' || p[k] == ',') m |= std::uint64_t{1} << k;
  }
  return m;
}
#endif

// 1: a forum line, "＜*＞    *": the bytes of its name.
bool ForumName(std::string_view item, std::string_view& name) {
  std::size_t name_end = std::string_view::npos;
  bool matched = false;
  for (std::size_t i = 2; i < item.size() && !matched; i = NextChar(item, i)) {
    if (item.compare(i, 2, kClose) != 0) continue;
    if (name_end == std::string_view::npos) name_end = i;
    matched = item.compare(i + 2, 4, "    ") == 0;
  }
  if (!matched) return false;
  name = item.substr(2, name_end - 2);
  return true;
}

// 2: a library heading, "－ LIB # *" or "－ LIB ## *": its "LIB n".
bool LibraryHeading(std::string_view item, std::string_view& tag) {
  if (!StartsWith(item, kHeading) || item.size() < 9 || !IsDigit(item[7])) return false;
  std::size_t digits = item[8] == ' ' ? 1 : (item.size() >= 10 && IsDigit(item[8]) && item[9] == ' ' ? 2 : 0);
  if (digits == 0) return false;
  tag = item.substr(3, 4 + digits);
  return true;
}

// 3: a library number typed, "＞#" or "＞##": its digits.
bool LibraryNumber(std::string_view item, std::string_view& digits) {
  if (!StartsWith(item, kClose) || (item.size() != 3 && item.size() != 4) || !IsDigit(item[2]) ||
      !IsDigit(item.back())) {
    return false;
  }
  digits = item.substr(2);
  return true;
}

// The columns of a file line: the ID at column 7, 6, 5 or 4 (from 1), the
// first that gives the ID and date window.
bool FileLineAt(std::string_view item, LogFileLine& out) {
  for (std::size_t id = 6; id >= 3; --id) {
    if (!IdWindowMatches(item, id)) continue;
    // Up to the description a file line is ASCII, where every byte starts
    // a character and a column is its own byte.
    const bool ascii = text::IsAscii(item.substr(0, id + 46));
    auto char_start_at = [&](std::size_t from, std::size_t column) {
      return ascii ? std::min(column, item.size()) : CharStartAt(item, from, column);
    };
    if (char_start_at(0, id) != id) continue;
    out.number = item.substr(0, char_start_at(0, id - 2));
    out.date = item.substr(id + 9, 8);
    out.size = SizeNumber(item, id + 18);
    std::size_t name_start = char_start_at(id, id + 33);
    std::size_t name_end = char_start_at(name_start, id + 45);
    out.name = item.substr(name_start, name_end - name_start);
    out.description = item.substr(char_start_at(name_end, id + 46));
    return true;
  }
  return false;
}

}  // namespace

bool NameIsBlank(const LogFileLine& line) {
  // Almost every name is its 12 columns, compared at once.
  if (line.name.size() == 12) return std::memcmp(line.name.data(), "            ", 12) == 0;
  return line.name.find_first_not_of(' ') == std::string_view::npos;
}

FileRecord LogRecord(const LogFileLine& line) {
  FileRecord r;
  std::string name(line.name);
  // A line cut inside its name columns: the rest of the 12 are blanks.
  if (name.size() < 12) name.resize(12, ' ');
  r.Name = text::Utf8FromCp932(name);
  r.NameLen = static_cast<int>(CharCount(name));
  r.Date = text::Utf8FromCp932(line.date);
  r.DirNo = 0;
  r.Size = static_cast<std::int32_t>(line.size);  // seven digits at most
  std::string title(text::Cp932Prefix(line.description, kTitleField));
  title += "  <";
  title += line.number;
  title += '>';
  r.Title = text::Utf8FromCp932(text::Cp932Prefix(title, kTitleField));
  std::size_t title_len = CharCount(line.description) + 3 + CharCount(line.number) + 1;
  r.TitleLen = static_cast<int>(std::min<std::size_t>(title_len, kMaxRecordNumber));
  return r;
}

Status EncodeLogRecord(const LogFileLine& line, char out[kFileRecordSize]) {
  char name[16];
  const std::size_t name_size = std::max<std::size_t>(line.name.size(), 12);
  if (line.name.size() > sizeof name) return EncodeFileRecord(LogRecord(line), out);
  std::memcpy(name, line.name.data(), line.name.size());
  std::memset(name + line.name.size(), ' ', name_size - line.name.size());
  const std::string_view name_bytes(name, name_size);
  // The title as LogRecord makes it, cut to its field at a character.
  char title[kTitleField + 32];
  const std::string_view description = text::Cp932Prefix(line.description, kTitleField);
  std::size_t title_size = description.size();
  std::memcpy(title, description.data(), description.size());
  if (line.number.size() > sizeof title - title_size - 4) return EncodeFileRecord(LogRecord(line), out);
  std::memcpy(title + title_size, "  <", 3);
  title_size += 3;
  std::memcpy(title + title_size, line.number.data(), line.number.size());
  title_size += line.number.size();
  title[title_size++] = '>';
  const std::string_view title_bytes = text::Cp932Prefix(std::string_view(title, title_size), kTitleField);
  // Bytes that would not come back as they are from UTF-8 take the road
  // through it, so that the record is the same either way.
  if (!text::Cp932RoundTrips(name_bytes) || !text::Cp932RoundTrips(title_bytes) || !text::IsAscii(line.date)) {
    return EncodeFileRecord(LogRecord(line), out);
  }
  const std::size_t title_len = CharCount(line.description) + 3 + CharCount(line.number) + 1;
  return EncodeFileRecordCp932({name_bytes, static_cast<int>(CharCount(name_bytes)), title_bytes,
                                static_cast<int>(std::min<std::size_t>(title_len, kMaxRecordNumber)), line.date, 0,
                                static_cast<std::int32_t>(line.size)},
                               out);
}

void LogItemCutter::Feed(std::string_view block) {
  Delimiters delimiters(block);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = delimiters.Next();
    if (end == block.size()) break;
    if (!carry_.empty() || item_started_) {
      Piece(block.substr(start, end - start), block[end], end);
    } else {
      // An item that lies whole in the block, the common case: read in place.
      while (start < end && block[start] == ' ') ++start;
      std::string_view item = block.substr(start, std::min(end - start, kMaxLogItem + 1));
      if (block[end] == '\n') {
        ++lines_;
        line_open_ = false;
        if (!item.empty() && item.back() == '\r') item.remove_suffix(1);
      } else {
        line_open_ = true;
      }
      Item(item.substr(0, kMaxLogItem), end);
    }
    start = end + 1;
  }
  if (start < block.size()) Piece(block.substr(start), '\0', block.size());
}

void LogItemCutter::End() {
  if (line_open_) Piece({}, '\n', 0);
}

// Bytes of an item up to `end`, at `at`: a comma, a line end, or NUL for
// the end of the block, after which the item goes on in the next one.
void LogItemCutter::Piece(std::string_view piece, char end, std::size_t at) {
  if (end == '\n') {
    ++lines_;
    line_open_ = false;
  } else {
    line_open_ = true;
  }
  if (!item_started_) {
    std::size_t blanks = 0;
    while (blanks < piece.size() && piece[blanks] == ' ') ++blanks;
    piece.remove_prefix(blanks);
    item_started_ = !piece.empty();
  }
  // The carry keeps up to one byte past the limit, so that a CR there can
  // still be told from the item's own bytes.
  auto carry = [this](std::string_view more) {
    carry_.append(more.substr(0, kMaxLogItem + 1 - std::min(carry_.size(), kMaxLogItem + 1)));
  };
  if (end == '\0') {
    carry(piece);
    return;
  }
  std::string_view item = piece;
  if (!carry_.empty()) {
    carry(piece);
    item = carry_;
  }
  item = item.substr(0, kMaxLogItem + 1);
  if (end == '\n' && !item.empty() && item.back() == '\r') item.remove_suffix(1);
  Item(item.substr(0, kMaxLogItem), at);
  carry_.clear();
  item_started_ = false;
}

LogItem ClassifyLogItem(std::string_view item) {
  LogItem out;
  if (item.empty()) return out;
  // Rules 1 to 7 each begin with a known byte; most items begin with none
  // of them and are only tried as a file line.
  switch (static_cast<unsigned char>(item[0])) {
    case 0x81:
      if (StartsWith(item, kOpen) && ForumName(item, out.text)) {
        out.kind = LogItem::Kind::Forum;
      } else if (LibraryHeading(item, out.text)) {
        out.kind = LogItem::Kind::Heading;
      } else if (LibraryNumber(item, out.text)) {
        out.kind = LogItem::Kind::LibraryNumber;
      }
      break;
    case 'L':
      if (StartsWith(item, kPrompt)) out.kind = LogItem::Kind::Prompt;
      break;
    case 0x83:
      if (item == MenuLine()) out.kind = LogItem::Kind::Menu;
      break;
    case 0x94:
      if (item == ListingHeader()) out.kind = LogItem::Kind::Header;
      break;
  }
  // A forum line is never taken for anything else; an item shorter than
  // the nearest ID and date window is no file line.
  if (out.kind != LogItem::Kind::Forum && item.size() >= 3 + kIdWindow) out.file_line = FileLineAt(item, out.line);
  return out;
}

void LogReader::Take(const LogItem& item) {
  if (skip_next_) {
    skip_next_ = false;
    return;
  }
  using Kind = LogItem::Kind;
  switch (item.kind) {
    case Kind::Plain:
      break;
    case Kind::Forum:  // 1, in any state
      forum_ = text::ToHalfWidth(text::Utf8FromCp932(item.text));
      state_ = 1;
      return;
    case Kind::Heading:  // 2
      if (state_ < 1) break;
      library_ = forum_ + "(" + std::string(item.text) + ")";
      state_ = 3;
      return;
    case Kind::LibraryNumber:  // 3
      if (state_ < 1) break;
      library_tag_ = "(LIB " + std::string(item.text) + ")";
      state_ = 2;
      return;
    case Kind::Prompt:  // 4
      if (state_ != 2) break;
      library_ = forum_ + library_tag_;
      state_ = 3;
      return;
    case Kind::Menu:  // 5 and 6
      if (state_ != 2 && state_ != 3) break;
      if (state_ == 2) library_ = forum_ + library_tag_;
      state_ = 3;
      skip_next_ = true;
      return;
    case Kind::Header:  // 7
      if (state_ != 3) break;
      sink_.StartLibrary(library_);
      state_ = 4;
      return;
  }
  // 8
  if (state_ == 4 && item.file_line) sink_.FileLine(item.line);
}

void LogItemCutter::Reset() {
  lines_ = 0;
  carry_.clear();
  item_started_ = line_open_ = false;
}

void LogItems::Restart(std::uint64_t offset) {
  Reset();
  offset_ = offset;
  block_ = {};
  keep_next_ = true;
  run_lines_.clear();
  marks_.clear();
  kept_.clear();
}

void LogItems::FeedAt(std::string_view block, bool stays) {
  block_ = stays ? block : std::string_view();
  Feed(block);
  offset_ += block.size();
  block_ = {};
}

void LogItems::Item(std::string_view item, std::size_t end) {
  // Only a menu line can reach past its own item (the reader may skip the
  // next one), and the first item of a piece may be that next one.
  const bool keep = keep_next_;
  keep_next_ = false;
  LogItem judged = ClassifyLogItem(item);
  const bool mark = keep || judged.kind != LogItem::Kind::Plain;
  if (!mark && !judged.file_line) return;
  keep_next_ = judged.kind == LogItem::Kind::Menu;
  // An item that crossed blocks lies in the cutter's carry, which is gone
  // with the next item: it is kept as a copy and judged there.
  const bool in_block = block_.data() && item.data() >= block_.data() && item.data() <= block_.data() + block_.size();
  if (!in_block && !item.empty()) {
    item = kept_.emplace_back(item);
    judged = ClassifyLogItem(item);
  }
  judged.end = offset_ + end;
  if (mark) {
    marks_.push_back({judged, run_lines_.size(), run_lines_.size(), {}});
    return;
  }
  Mark& run = marks_.back();  // the first item of a piece is a mark
  ++run.run_end;
  if (NameIsBlank(judged.line)) {
    ++run.counts.blank;
  } else {
    ++run.counts.named;
    run.counts.named_bytes += static_cast<std::uint64_t>(judged.line.size);
  }
  run_lines_.push_back({item.data(), static_cast<std::uint32_t>(item.size()), judged.end});
}

}  // namespace vu::catalog
