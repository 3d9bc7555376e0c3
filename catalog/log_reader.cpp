#include "catalog/log_reader.h"

#include <algorithm>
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
  while (i < column && i < s.size()) i = NextChar(s, i);
  return std::min(i, s.size());
}

std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i)) ++n;
  return n;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "???##### ##/##/##" at `at`, bytes of an item.
bool IdWindowMatches(std::string_view s, std::size_t at) {
  static constexpr char kShape[] = "???##### ##/##/##";
  // The slashes first: they turn away almost every other item at once.
  if (s.size() < at + kIdWindow || s[at + 11] != '/' || s[at + 14] != '/') return false;
  for (std::size_t k = 0; k < kIdWindow; ++k) {
    char want = kShape[k], got = s[at + k];
    if (want == '#' ? !IsDigit(got) : want != '?' && want != got) return false;
  }
  return true;
}

// The first comma or line end at or after `from`; the size when there is
// none. One pass finds both, 32 or 16 bytes at a time where the processor
// can: items are a few dozen bytes long, so a call per delimiter must be
// cheap.
std::size_t NextDelimiterTail(std::string_view s, std::size_t i) {
  for (; i < s.size(); ++i) {
    if (s[i] == '\n' || s[i] == ',') return i;
  }
  return s.size();
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::size_t NextDelimiterAvx2(std::string_view s, std::size_t i) {
  const __m256i line_end = _mm256_set1_epi8('\n'), comma = _mm256_set1_epi8(',');
  for (; i + 32 <= s.size(); i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.data() + i));
    auto hits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, line_end), _mm256_cmpeq_epi8(v, comma))));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
  }
  return NextDelimiterTail(s, i);
}

std::size_t NextDelimiterSse2(std::string_view s, std::size_t i) {
  const __m128i line_end = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(',');
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, line_end), _mm_cmpeq_epi8(v, comma))));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
  }
  return NextDelimiterTail(s, i);
}

std::size_t NextDelimiter(std::string_view s, std::size_t from) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? NextDelimiterAvx2(s, from) : NextDelimiterSse2(s, from);
}
#else
std::size_t NextDelimiter(std::string_view s, std::size_t from) { return NextDelimiterTail(s, from); }
#endif

}  // namespace

bool NameIsBlank(const LogFileLine& line) {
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

void LogReader::Feed(std::string_view block) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = NextDelimiter(block, start);
    if (end == block.size()) break;
    if (!carry_.empty() || item_started_) {
      Piece(block.substr(start, end - start), block[end]);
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
      Item(item.substr(0, kMaxLogItem));
    }
    start = end + 1;
  }
  if (start < block.size()) Piece(block.substr(start), '\0');
}

void LogReader::End() {
  if (line_open_) Piece({}, '\n');
}

// Bytes of an item up to `end`: a comma, a line end, or NUL for the end of
// the block, after which the item goes on in the next one.
void LogReader::Piece(std::string_view piece, char end) {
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
  Item(item.substr(0, kMaxLogItem));
  carry_.clear();
  item_started_ = false;
}

void LogReader::Item(std::string_view item) {
  if (skip_next_) {
    skip_next_ = false;
    return;
  }
  if (item.empty()) return;
  // Rules 1 to 7 each begin with a known byte; most items begin with none
  // of them and go straight to rule 8.
  switch (static_cast<unsigned char>(item[0])) {
    case 0x81:
      if (StartsWith(item, kOpen) && ForumLine(item)) return;
      if (state_ >= 1 && (LibraryHeading(item) || LibraryNumber(item))) return;
      break;
    case 'L':
      if (state_ == 2 && StartsWith(item, kPrompt)) {  // 4
        library_ = forum_ + library_tag_;
        state_ = 3;
        return;
      }
      break;
    case 0x83:
      if ((state_ == 2 || state_ == 3) && item == MenuLine()) {  // 5 and 6
        if (state_ == 2) library_ = forum_ + library_tag_;
        state_ = 3;
        skip_next_ = true;
        return;
      }
      break;
    case 0x94:
      if (state_ == 3 && item == ListingHeader()) {  // 7
        sink_.StartLibrary(library_);
        state_ = 4;
        return;
      }
      break;
  }
  if (state_ == 4) {  // 8
    LogFileLine line;
    if (FileLineAt(item, line)) sink_.FileLine(line);
  }
}

// 1: a forum line, "＜*＞    *", in any state.
bool LogReader::ForumLine(std::string_view item) {
  std::size_t name_end = std::string_view::npos;
  bool matched = false;
  for (std::size_t i = 2; i < item.size() && !matched; i = NextChar(item, i)) {
    if (item.compare(i, 2, kClose) != 0) continue;
    if (name_end == std::string_view::npos) name_end = i;
    matched = item.compare(i + 2, 4, "    ") == 0;
  }
  if (!matched) return false;
  forum_ = text::ToHalfWidth(text::Utf8FromCp932(item.substr(2, name_end - 2)));
  state_ = 1;
  return true;
}

// 2: a library heading, "－ LIB # *" or "－ LIB ## *".
bool LogReader::LibraryHeading(std::string_view item) {
  if (!StartsWith(item, kHeading) || item.size() < 9 || !IsDigit(item[7])) return false;
  std::size_t digits = item[8] == ' ' ? 1 : (item.size() >= 10 && IsDigit(item[8]) && item[9] == ' ' ? 2 : 0);
  if (digits == 0) return false;
  library_ = forum_ + "(" + std::string(item.substr(3, 4 + digits)) + ")";
  state_ = 3;
  return true;
}

// 3: a library number typed, "＞#" or "＞##".
bool LogReader::LibraryNumber(std::string_view item) {
  if (!StartsWith(item, kClose) || (item.size() != 3 && item.size() != 4) || !IsDigit(item[2]) ||
      !IsDigit(item.back())) {
    return false;
  }
  library_tag_ = "(LIB " + std::string(item.substr(2)) + ")";
  state_ = 2;
  return true;
}

// The columns of a file line: the ID at column 7, 6, 5 or 4 (from 1), the
// first that gives the ID and date window.
bool LogReader::FileLineAt(std::string_view item, LogFileLine& out) const {
  for (std::size_t id = 6; id >= 3; --id) {
    if (!IdWindowMatches(item, id) || CharStartAt(item, 0, id) != id) continue;
    out.number = item.substr(0, CharStartAt(item, 0, id - 2));
    out.date = item.substr(id + 9, 8);
    out.size = 0;
    std::string_view size = item.substr(std::min(item.size(), id + 18), 7);
    std::size_t k = 0;
    while (k < size.size() && size[k] == ' ') ++k;
    for (; k < size.size() && IsDigit(size[k]); ++k) out.size = out.size * 10 + (size[k] - '0');
    std::size_t name_start = CharStartAt(item, id, id + 33);
    std::size_t name_end = CharStartAt(item, name_start, id + 45);
    out.name = item.substr(name_start, name_end - name_start);
    out.description = item.substr(CharStartAt(item, name_end, id + 46));
    return true;
  }
  return false;
}

}  // namespace vu::catalog
