// The change journal: one small file in the data directory that says what a
// change of several steps is about to do, so that a change cut short by a
// crash can be finished or undone (catalog_changes.h does both).
//
// The file is text, one field a line, ending in a CRC-32 of all the lines
// before it:
//
//   catalog-journal 1
//   op rename
//   disk GAMES
//   new GAMES-2
//   sum 1a2b3c4d
//
// A patch names each run it changes on a line of its own:
//
//   at wide.dat 1234 NEW OLD
//
// Names are written with %XX for bytes below 0x21, 0x7F and "%", so any disk
// name round-trips. Decoding refuses a file of another version, a wrong sum,
// an unknown operation or field, and any name that could reach outside the
// data directory; nothing is then changed.
#pragma once

#include "catalog/status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

inline constexpr const char* kJournalFile = "catalog;journal";
inline constexpr const char* kJournalTempFile = "catalog;journal;tmp";
inline constexpr const char* kJournalDamagedFile = "catalog;journal.damaged";
inline constexpr const char* kLockFile = "catalog;lock";

// A new version of one file of a disk folder, written beside it as
// NAME + kNewFileSuffix before the journal names it.
struct NewFileSum {
  std::string name;  // "file.dat", "dir.dat", "wide.dat"
  std::uint64_t size = 0;
  std::uint32_t crc = 0;

  bool operator==(const NewFileSum&) const = default;
};
inline constexpr const char* kNewFileSuffix = ";new";
// The most bytes one run of a patch changes.
inline constexpr std::size_t kMaxPatchBytes = 16384;

struct Journal {
  enum class Op {
    Install,    // folder `temp` becomes disk `disk`, then `entry` is appended
    Rename,     // folder and entry `disk` become `new_name`
    Delete,     // folder `disk` goes to `temp`, the entry is dropped, `temp` removed
    DeleteAll,  // Delete for every pair of `pairs`; one rewrite keeps only the entries of `keep`
    Replace,    // files of disk `disk` replaced by their new versions, entry set to `entry`
    Patch,      // bytes of disk `disk`'s files changed in place, each of `patches` from `original` to `patch`
  };
  struct Pair {
    std::string disk, temp;
    bool operator==(const Pair&) const = default;
  };
  // One run of bytes of one file of the disk folder, the new and the old
  // bytes of one size.
  struct FilePatch {
    std::string file;  // "file.dat", "dir.dat", "wide.dat"
    std::uint64_t offset = 0;
    std::string patch, original;
    bool operator==(const FilePatch&) const = default;
  };

  Op op = Op::Install;
  std::string disk;
  std::string new_name;
  std::string temp;
  std::vector<Pair> pairs;
  std::vector<std::string> keep;
  std::string entry;  // the index entry's seven lines, as stored
  std::vector<NewFileSum> files;
  std::vector<FilePatch> patches;

  bool operator==(const Journal&) const = default;
};

const char* JournalOpName(Journal::Op op);

std::string EncodeJournal(const Journal& j);
// Damaged with the reason for anything it refuses.
Status DecodeJournal(std::string_view bytes, Journal& out);

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);
// Sums of big files worked out from sums already known, without reading
// the bytes again: the sum of two parts one after the other; the sum of
// the part after a prefix of a whole; and the sum of a whole of `len`
// bytes after the bytes at `at` changed from `before` to `after` (of one
// size).
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t second_len);
std::uint32_t Crc32Suffix(std::uint32_t whole, std::uint32_t prefix, std::uint64_t suffix_len);
std::uint32_t Crc32Changed(std::uint32_t crc, std::uint64_t len, std::uint64_t at, std::string_view before,
                           std::string_view after);

// True for the names of the catalog's own temporary folders (";new;…",
// ";old;…"): they begin with ";", which no registered disk name holds.
bool IsTempFolderName(std::string_view name);

}  // namespace vu::catalog
