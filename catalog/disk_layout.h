// How a whole disk is laid out in its folder. A disk that fits the record
// files (at most 2,000 folders besides the root and 32,767 files, every
// size and the drive's bytes at most 2,147,483,647, every name and title
// given back exactly by its code page 932 field) is written as file.dat and
// dir.dat alone. A disk that does not fit gets wide.dat as well
// (wide_file.h), and file.dat and dir.dat then hold its legacy view, a
// function of the whole disk: folders 0..k, k the largest number up to
// 2,000 whose LastFile is at most 32,767 (the root and its first 32,767
// files when the root alone holds more), those folders' files in order,
// names and titles cut as the layout cuts them, sizes and bytes at most
// 2,147,483,647, the index entry counting that view. The root record's name
// field carries kWideMark after the drive's name, where no reader of the
// layout looks, so a folder whose wide.dat is gone is known.
#pragma once

#include "catalog/records.h"
#include "catalog/status.h"
#include "catalog/wide_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vu::catalog {

// The most folders besides the root the record files hold.
inline constexpr int kMaxLegacyDirs = 2000;

inline constexpr std::string_view kWideMark = "+VuWide wide.dat";
inline constexpr std::size_t kWideMarkOffset = kNameField - kWideMark.size();

// True when the record files give back `text` exactly from a field of
// `field` bytes.
bool FieldKeeps(std::string_view text, std::size_t field);

// True when the record files hold the disk whole.
bool DiskFits(const WideDisk& disk);

// True when a dir.dat root record (kDirRecordSize bytes) carries the mark.
bool HasWideMark(std::string_view root_record);

// The files of one disk as they are written, and the index entry's counts.
struct DiskFiles {
  std::string file_dat;
  std::string dir_dat;
  std::string wide_dat;  // empty when the disk fits
  int DirCount = 0;
  int FileCount = 0;
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;

  bool wide() const { return !wide_dat.empty(); }
};

// The disk's files: the record files alone when it fits, else its legacy
// view and wide.dat. Damaged for a disk that breaks the records'
// invariants. `keep_wide`: wide.dat even when the disk would fit now (an
// edit never makes a wide disk narrow).
Status BuildDiskFiles(const WideDisk& disk, DiskFiles& out, bool keep_wide = false);

// How far the legacy view reaches, from the folders' LastFile values
// (`dirs` folders, the root included): folders 0..k and files 1..files;
// `root_cut` when the root alone holds more files than the layout can, so
// that the view is the root and its first 32,767.
struct LegacyExtent {
  int k = 0;
  std::int64_t files = 0;
  bool root_cut = false;
};
LegacyExtent LegacyExtentOf(int dirs, const std::function<std::int64_t(int)>& last_file);

// The legacy view of a disk, whether it fits or not (no wide.dat, and the
// root record carries the mark).
Status BuildLegacyView(const WideDisk& disk, DiskFiles& out);

// One file record as the legacy view holds it: lengths counted and capped,
// the size at most 2,147,483,647.
Status EncodeLegacyFileRecord(FileRecord r, char out[kFileRecordSize]);

// The stamp wide.dat keeps of the record files that go with it.
LegacyStamp StampOf(std::string_view file_dat, std::string_view dir_dat, int dirs, int files);

// The record files and index counts of a wide disk against its wide.dat:
// their stamp (quick, for every reader) and, with `recompute`, the legacy
// view computed again from wide.dat, byte for byte (`zumora check`, the
// import). file.dat may hold stale records after the view's last one.
Status CheckLegacyFiles(const WideView& wide, std::string_view file_dat, std::string_view dir_dat,
                        const DiskEntry& entry, bool recompute);

}  // namespace vu::catalog
