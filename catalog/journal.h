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

struct Journal {
  enum class Op {
    Install,    // folder `temp` becomes disk `disk`, then `entry` is appended
    Rename,     // folder and entry `disk` become `new_name`
    Delete,     // folder `disk` goes to `temp`, the entry is dropped, `temp` removed
    DeleteAll,  // Delete for every pair of `pairs`; one rewrite keeps only the entries of `keep`
    Replace,    // files of disk `disk` replaced by their new versions, entry set to `entry`
    Patch,      // bytes of disk `disk`'s file.dat at `offset` changed from `original` to `patch`
    Swap,       // folder `disk` goes to `aside`, folder `temp` (holding `files`) takes its name,
                // the entry is set to `entry`, `aside` is removed
  };
  struct Pair {
    std::string disk, temp;
    bool operator==(const Pair&) const = default;
  };

  Op op = Op::Install;
  std::string disk;
  std::string new_name;
  std::string temp;
  std::string aside;
  std::vector<Pair> pairs;
  std::vector<std::string> keep;
  std::string entry;  // the index entry's seven lines, as stored
  std::vector<NewFileSum> files;
  std::uint64_t offset = 0;
  std::string patch, original;  // Patch: the new and the old bytes, of one size

  bool operator==(const Journal&) const = default;
};

const char* JournalOpName(Journal::Op op);

std::string EncodeJournal(const Journal& j);
// Damaged with the reason for anything it refuses.
Status DecodeJournal(std::string_view bytes, Journal& out);

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

// True for the names of the catalog's own temporary folders (";new;…",
// ";old;…"): they begin with ";", which no registered disk name holds.
bool IsTempFolderName(std::string_view name);

}  // namespace vu::catalog
