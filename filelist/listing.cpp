/*
 * Turns directory records into the sorted rows of the file list and formats the numbers and dates
 * shown beside it. A row's text carries its kind: BuildListing writes directories in brackets
 * through EntryText, and IsDirEntry, EntryName and EntryPath later work from that text alone. A
 * change to the bracket form must therefore reach the writing and the reading side together.
 */
#include "filelist/listing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/fs/path.h"
#include "platform/text/like.h"

namespace vu {

bool IsDirEntry(std::string_view entry) {
  static const LikePattern kDirPattern = *LikePattern::Compile(" <*>");
  return kDirPattern.Matches(entry);
}

// Drops the two leading characters and the closing one: " <..>" has 5 bytes, so substr(2, 2) gives
// "..".
std::string EntryName(std::string_view entry) {
  if (!IsDirEntry(entry)) return std::string(entry);
  return std::string(entry.substr(2, entry.size() - 3));
}

std::string EntryPath(std::string_view listed_dir, std::string_view entry) {
  return WithSeparator(listed_dir) + EntryName(entry);
}

std::string EntryText(const fs::DirEntry& e) {
  if (e.attributes & fs::kDirectory) return " <" + e.name + ">";
  return e.name;
}

namespace {

// Bytes outside a to z pass unchanged, so multibyte characters compare by their raw bytes.
unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // One text is a prefix of the other; the shorter sorts first.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

}  // namespace

bool EntryLess(const ListEntry& a, const ListEntry& b) {
  // The parent always heads the list, so Backspace finds it at position 0.
  bool ap = a.text == kParentEntry, bp = b.text == kParentEntry;
  if (ap != bp) return ap;
  if (a.is_dir != b.is_dir) return a.is_dir;
  int c = CompareFolded(a.text, b.text);
  if (c != 0) return c < 0;
  // Names equal but for case still need a fixed order, because std::sort is not stable: "README"
  // comes before "readme".
  return a.text < b.text;
}

std::vector<ListEntry> BuildListing(const std::vector<fs::DirEntry>& entries, bool with_parent) {
  std::vector<ListEntry> out;
  out.reserve(entries.size() + 1);
  if (with_parent) out.push_back({std::string(kParentEntry), true, 0, 0});
  for (const auto& e : entries) {
    bool dir = (e.attributes & fs::kDirectory) != 0;
    ListEntry le;
    le.text = EntryText(e);
    le.is_dir = dir;
    le.size = dir ? 0 : e.size;
    le.mtime = e.mtime;
    out.push_back(std::move(le));
  }
  std::sort(out.begin(), out.end(), EntryLess);
  return out;
}

std::string GroupDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: in 1234567 before the 2 and the
    // 5. The i > 0 test keeps 123 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

namespace {

// A non-negative quantity in units of 1/10^decimals, grouped and rounded half up.
std::string FormatFixed(long double value, int decimals) {
  std::uint64_t scale = decimals == 1 ? 10 : 100;
  // Rounding comes before the split so that a carry reaches the whole part: 1.96 with one decimal
  // gives 20, shown as "2.0".
  auto scaled = static_cast<std::uint64_t>(value * scale + 0.5L);
  // The remainder loses its leading zeros and is padded again: 1.05 with two decimals scales to
  // 105, leaving "5", which becomes "05".
  std::string frac = std::to_string(scaled % scale);
  while (static_cast<int>(frac.size()) < decimals) frac.insert(frac.begin(), '0');
  return GroupDigits(scaled / scale) + "." + frac;
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) { return GroupDigits(bytes) + "Bytes"; }

std::string FormatKBytes(std::int64_t bytes) {
  std::string sign = bytes < 0 ? "-" : "";
  // Converts before negating, since the lowest int64 has no positive counterpart. FormatFixed
  // needs a value that is not negative, so the sign is added apart.
  long double v = bytes < 0 ? -static_cast<long double>(bytes) : static_cast<long double>(bytes);
  return sign + FormatFixed(v / 1024.0L, 1) + "KBytes";
}

std::string FormatMBytes(std::uint64_t bytes) {
  return FormatFixed(static_cast<long double>(bytes) / 1024.0L / 1024.0L, 2) + "MBytes";
}

std::string FormatDateTime(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace vu
