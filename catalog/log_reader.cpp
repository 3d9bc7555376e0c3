#include "catalog/log_reader.h"

#include <algorithm>
#include <cstring>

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
  while (!block.empty()) {
    const char* nl = static_cast<const char*>(std::memchr(block.data(), '\n', block.size()));
    std::size_t len = nl ? static_cast<std::size_t>(nl - block.data()) : block.size();
    FeedLine(block.substr(0, len), nl != nullptr);
    block.remove_prefix(nl ? len + 1 : len);
  }
}

void LogReader::End() {
  if (line_open_) FeedLine({}, true);
}

// Bytes of one line: all of it when `line_end`, otherwise the start of a
// line that the next block goes on with.
void LogReader::FeedLine(std::string_view bytes, bool line_end) {
  if (line_end) {
    ++lines_;
    line_open_ = false;
  } else if (!bytes.empty()) {
    line_open_ = true;
  }
  for (;;) {
    const char* comma = static_cast<const char*>(std::memchr(bytes.data(), ',', bytes.size()));
    std::string_view piece = comma ? bytes.substr(0, static_cast<std::size_t>(comma - bytes.data())) : bytes;
    const bool whole = comma != nullptr || line_end;
    if (!item_started_) {
      std::size_t blanks = 0;
      while (blanks < piece.size() && piece[blanks] == ' ') ++blanks;
      piece.remove_prefix(blanks);
      item_started_ = !piece.empty();
    }
    if (!whole) {
      // Kept up to one byte past the limit, so that a CR there can still be
      // told from the item's own bytes.
      std::size_t room = kMaxLogItem + 1 - std::min(carry_.size(), kMaxLogItem + 1);
      carry_.append(piece.substr(0, room));
      return;
    }
    std::string_view item = piece;
    if (!carry_.empty()) {
      std::size_t room = kMaxLogItem + 1 - std::min(carry_.size(), kMaxLogItem + 1);
      carry_.append(piece.substr(0, room));
      item = carry_;
    }
    item = item.substr(0, kMaxLogItem + 1);
    if (comma == nullptr && !item.empty() && item.back() == '\r') item.remove_suffix(1);
    Item(item.substr(0, kMaxLogItem));
    carry_.clear();
    item_started_ = false;
    if (comma == nullptr) return;
    bytes.remove_prefix(static_cast<std::size_t>(comma - bytes.data()) + 1);
  }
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
