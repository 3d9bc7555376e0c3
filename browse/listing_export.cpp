/*
 * Builds the text listings of the browser, search and duplicate windows and turns them into file
 * or clipboard contents. The search and duplicate layouts first sort the caller's rows, then walk
 * them once, comparing each row with the one before to decide which headings to write. The browser
 * layout keeps the order it is given. The text stays UTF-8 until ListingFileBytes, which both the
 * file and the clipboard go through, so the two hold the same bytes.
 */
#include "browse/listing_export.h"

#include <algorithm>
#include <numeric>

#include "platform/fs/fs.h"
#include "platform/text/code_unit_order.h"
#include "platform/text/cp932.h"
#include "platform/text/upper.h"

namespace vu::browse {
namespace {

constexpr std::string_view kSeparator = "==========================================================";
constexpr std::size_t kNameChars = 18;
constexpr std::size_t kNameColumn = 20;

void Line(std::string& out, std::string_view a, std::string_view b = {}) {
  out.append(a).append(b).append("\r\n");
}

void RowLine(std::string& out, std::string_view name, std::string_view title, bool whole = false) {
  Line(out, NameColumn(name, whole), title);
}

using Field = std::string SearchRow::*;

// The positions of `rows` after stable sorts by `keys[0]`, then `keys[1]`,
// then `keys[2]`: one stable sort by the last key first gives the same order.
std::vector<std::size_t> ThreePassOrder(const std::vector<SearchRow>& rows, const Field (&keys)[3]) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // The last pass of a series of stable sorts decides first, so the keys are compared from
    // keys[2] down to keys[0]. Rows equal in all three keep their input order.
    for (int k = 2; k >= 0; --k) {
      int c = text::CompareCodeUnits(rows[a].*keys[k], rows[b].*keys[k]);
      if (c != 0) return c < 0;
    }
    return false;
  });
  return order;
}

void Reorder(std::vector<SearchRow>& rows, const std::vector<std::size_t>& order) {
  std::vector<SearchRow> sorted;
  sorted.reserve(rows.size());
  // Moves each row out, so order must name every position exactly once; a repeated one would yield
  // an emptied row.
  for (std::size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

}  // namespace

// A name of 12 characters gets 8 blanks and one of 18 gets 2. One of 25 is cut to 18 plus 2
// blanks, or with whole kept at 25 plus 2. Characters are counted, not display width.
std::string NameColumn(std::string_view name, bool whole) {
  // Characters start at every byte that is not a UTF-8 continuation byte.
  std::size_t chars = 0, cut = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Skipping continuation bytes means a cut can fall only at the start of a character, so none
    // is split.
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (chars == kNameChars && !whole) {
      cut = i;
      break;
    }
    ++chars;
  }
  std::string out(name.substr(0, cut));
  // The test for more than 18 characters matters when whole is set: the unsigned subtraction would
  // wrap for a name longer than 20.
  out.append(cut < name.size() || chars > kNameChars ? 2 : kNameColumn - chars, ' ');
  return out;
}

std::string DirectoryListing(std::string_view disk, std::string_view dir_path, const std::vector<BrowserRow>& rows,
                             bool whole_names) {
  std::string out;
  Line(out, kSeparator);
  Line(out, "ディスク名　：", disk);
  // "Root" for the root, "Root\DOS\BIN" below it: the path without "Root".
  std::string_view dir = dir_path.substr(0, 4) == "Root" ? dir_path.substr(4) : dir_path;
  Line(out, "ディレクトリ：", dir.empty() ? "\\" : dir);
  Line(out, kSeparator);
  for (const auto& r : rows) RowLine(out, r.name, r.title, whole_names);
  return out;
}

std::vector<std::size_t> SearchListingOrder(const std::vector<SearchRow>& rows) {
  // Listed in pass order, weakest first: disk is the main key, name the last.
  static constexpr Field kKeys[3] = {&SearchRow::name, &SearchRow::directory, &SearchRow::disk};
  return ThreePassOrder(rows, kKeys);
}

std::vector<std::size_t> DuplicateListingOrder(const std::vector<SearchRow>& rows) {
  static constexpr Field kKeys[3] = {&SearchRow::directory, &SearchRow::disk, &SearchRow::name};
  return ThreePassOrder(rows, kKeys);
}

// In both listings a row that starts a new group is compared with the row
// before it: the group's keys are always the previous row's.

std::string SearchListing(std::vector<SearchRow>& rows) {
  Reorder(rows, SearchListingOrder(rows));
  std::string out;
  const SearchRow* prev = nullptr;
  for (const auto& r : rows) {
    // A new disk writes its directory line too, even if the directory text equals the previous
    // row's, since that one belonged to another disk.
    if (!prev || r.disk != prev->disk) {
      if (prev) Line(out, "");
      Line(out, kSeparator);
      Line(out, "ディスク名：", r.disk);
      Line(out, kSeparator);
      Line(out, "ディレクトリ：", r.directory);
    } else if (r.directory != prev->directory) {
      Line(out, "");
      Line(out, "ディレクトリ：", r.directory);
    }
    RowLine(out, r.name, r.title);
    // Points into rows, which must not be resized or reordered inside this loop.
    prev = &r;
  }
  return out;
}

std::string DuplicateListing(std::vector<SearchRow>& rows) {
  Reorder(rows, DuplicateListingOrder(rows));
  std::string out;
  const SearchRow* prev = nullptr;
  for (const auto& r : rows) {
    if (!prev || r.name != prev->name) {
      if (prev) Line(out, "");
      Line(out, kSeparator);
      Line(out, "ファイル名：", r.name);
      Line(out, kSeparator);
      Line(out, r.disk);
    } else if (r.disk != prev->disk) {
      Line(out, r.disk);
    }
    Line(out, "   ", r.directory);
    prev = &r;
  }
  return out;
}

std::string BrowserListingFileName(std::string_view chosen) {
  // The upper-case copy serves only the test; the chosen spelling is kept. "list.txt" stays as it
  // is, "list" becomes "list.TXT" and "list.doc" becomes "list.doc.TXT".
  std::string upper = text::ToUpper(chosen);
  std::string out(chosen);
  if (!upper.ends_with(".TXT")) out += ".TXT";
  return out;
}

std::string ListingFileBytes(std::string_view utf8_text) { return text::Cp932FromUtf8(utf8_text); }

catalog::Status WriteListingFile(const std::string& path, std::string_view utf8_text) {
  fs::FsError e = fs::ReplaceFileContents(path, ListingFileBytes(utf8_text));
  if (e == fs::FsError::None) return catalog::Status::Ok();
  return catalog::Status::Fail(catalog::StoreError::Io, path + ": " + fs::FsErrorText(e));
}

ClipboardListing MakeClipboardListing(std::string_view utf8_text) {
  ClipboardListing c;
  c.shift_jis = ListingFileBytes(utf8_text);
  // Decoded from the bytes just made, not copied from the input, so shift_jis has to be filled
  // first.
  c.text = text::Utf8FromCp932(c.shift_jis);
  return c;
}

}  // namespace vu::browse
