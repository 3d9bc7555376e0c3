// The plain-text listings of the disk browser, the search results and the
// duplicate results ("テキストファイル" and "クリップボード" of their "コピー"
// menus), built from the rows of a window's list.
//
// The layouts are pure functions from rows to UTF-8 text, every line ended
// by CR LF. Names, disks and directories compare exactly, and the sorts use
// the lists' own order (text::CompareCodeUnits). The file and the clipboard
// hold the same text: the file in code page 932, the clipboard that text
// decoded again plus the bytes themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/status.h"

namespace vu::browse {

// A row of the disk browser's list: the file name and its "タイトル" cell
// (the date is not written).
struct BrowserRow {
  std::string name;
  std::string title;
};

// A row of a search or duplicate list: the file name and the cells
// "ディスク名", "ディレクトリ" (as the search shows it, "\" for a root,
// otherwise "\DOS\BIN\") and "タイトル".
struct SearchRow {
  std::string name;
  std::string disk;
  std::string directory;
  std::string title;
};

// The file-name column: a name of up to 18 characters padded with blanks to
// 20, a longer one cut to its first 18 characters and 2 blanks (with
// `whole`, kept whole and followed by the 2 blanks).
std::string NameColumn(std::string_view name, bool whole = false);

// The browser's listing. `dir_path` is the browser's path of the directory
// shown, "Root" or "Root\DOS\BIN"; rows are written in the order given. An
// empty list gives the four header lines alone.
// `whole_names`: names longer than the column are not cut (zumora listing on
// the terminal; the file and the clipboard keep the column).
std::string DirectoryListing(std::string_view disk, std::string_view dir_path, const std::vector<BrowserRow>& rows,
                             bool whole_names = false);

// The order of the search listing: positions into `rows` after three stable
// sorts, by file name, then by directory, then by disk name, so the rows run
// by disk, within a disk by directory, within a directory by name, and rows
// alike in all three keep their order.
std::vector<std::size_t> SearchListingOrder(const std::vector<SearchRow>& rows);
// The order of the duplicate listing: stable sorts by directory, then by
// disk name, then by file name.
std::vector<std::size_t> DuplicateListingOrder(const std::vector<SearchRow>& rows);

// The search listing. Puts `rows` into SearchListingOrder first (the list
// keeps that order); "" for no rows, when nothing is to be written.
std::string SearchListing(std::vector<SearchRow>& rows);
// The duplicate listing, after DuplicateListingOrder; titles are not written.
std::string DuplicateListing(std::vector<SearchRow>& rows);

// The name the browser writes its listing to: the chosen name, with ".TXT"
// appended unless it ends in ".TXT" in any case. The search windows use the
// chosen name as it is.
std::string BrowserListingFileName(std::string_view chosen);

// A listing as the files hold it: code page 932, a character the code page
// cannot hold as "?".
std::string ListingFileBytes(std::string_view utf8_text);

// Writes ListingFileBytes(utf8_text) to `path`, creating or replacing it: the
// bytes go to a temporary file beside it, flushed, then renamed over it (a
// link is followed to its file). A directory, a device or a read-only file at
// `path` is refused. On failure `path` is as before, no temporary is left,
// and the error names the file and the cause.
catalog::Status WriteListingFile(const std::string& path, std::string_view utf8_text);

// What the clipboard command puts on the clipboard: the text exactly as the
// file would hold it (decoded from its code page 932 bytes, CR LF kept, so a
// character the code page cannot hold reads "?"), and those bytes for
// programs that take Shift_JIS (kShiftJisMimeType).
struct ClipboardListing {
  std::string text;       // UTF-8
  std::string shift_jis;  // the file's bytes
};
inline constexpr const char* kShiftJisMimeType = "text/plain;charset=Shift_JIS";

ClipboardListing MakeClipboardListing(std::string_view utf8_text);

}  // namespace vu::browse
