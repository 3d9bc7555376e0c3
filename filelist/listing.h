// The file manager's listing: the entry texts every file command relies on,
// their order, and the texts of the size, date and total labels.
//
//   subdirectory  " <" + name + ">"
//   parent        " <..>"
//   file          the name alone
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/fs.h"

namespace vu {

inline constexpr std::string_view kParentEntry = " <..>";

struct ListEntry {
  std::string text;        // the entry as listed (raw bytes of the name inside)
  bool is_dir = false;
  std::uint64_t size = 0;  // files only
  std::int64_t mtime = 0;
};

// True when the entry matches " <*>" (" <..>" included).
bool IsDirEntry(std::string_view entry);

// The name of a directory entry (" <..>" gives ".."), or the entry itself.
std::string EntryName(std::string_view entry);

// The full path of an entry of the listed directory.
std::string EntryPath(std::string_view listed_dir, std::string_view entry);

std::string EntryText(const fs::DirEntry& e);

// The list's sorted order: " <..>" first, then directories, then files, each
// by name with ASCII letters compared without case (ties by the raw bytes).
bool EntryLess(const ListEntry& a, const ListEntry& b);

// Builds the sorted listing of `entries`; `with_parent` adds " <..>" (every
// directory that is not a drive root).
std::vector<ListEntry> BuildListing(const std::vector<fs::DirEntry>& entries, bool with_parent);

// "12,345Bytes"
std::string FormatBytes(std::uint64_t bytes);
// "1.5KBytes": bytes / 1024 with one decimal.
std::string FormatKBytes(std::int64_t bytes);
// "1,023.50MBytes": bytes / 1024 / 1024 with two decimals.
std::string FormatMBytes(std::uint64_t bytes);
// Local date and time, "1997/05/12 13:45:08".
std::string FormatDateTime(std::int64_t seconds_since_epoch);

// Groups the digits of a whole number with commas ("1,234,567").
std::string GroupDigits(std::uint64_t n);

}  // namespace vu
