// Carrying one disk to another catalog. ExportDisk writes the disk's index
// entry ("base.dat", seven lines as in the index) and byte-for-byte copies
// of its file.dat and dir.dat (and of a wide disk's wide.dat) into a folder
// named like the disk, in a directory of the user's choice; ImportDisk
// takes such a folder into the catalog as a new disk.
//
// Both are whole or nothing:
// - The export writes into a temporary folder in the target directory,
//   flushed, and renames it into place without replacing anything, so the
//   directory holds the whole folder or nothing of it.
// - The import reads the folder's three files once (regular files only, so
//   a link, pipe or device is refused without blocking), checks every byte
//   before anything is written, and writes those same bytes, flushed, into a
//   temporary folder of the data directory, which InstallDisk makes the
//   disk's folder together with its index entry.
//
// A disk the import would refuse is not exported either.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "catalog/records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

inline constexpr const char* kExportEntryFile = "base.dat";
// base.dat holds one entry of seven short lines; anything larger is not one.
inline constexpr std::size_t kMaxExportEntryBytes = 64 * 1024;

// The three files of an exported disk, as read and checked.
struct ExportedDisk {
  DiskEntry entry;
  std::string files;  // file.dat
  std::string dirs;   // dir.dat
  std::string wide;   // wide.dat, empty for a disk that has none
};

struct ExchangeFailure {
  enum class Kind {
    NotFound,      // a file of the folder is missing ("ファイルが見つかりません")
    NotReady,      // the directory is not there ("ディスクがセットされてません")
    Invalid,       // a file breaks the layout or disagrees with the others
    BadName,       // a name or genre a new disk cannot take (the registration's notices)
    NameTaken,     // the catalog has the name ("同じタイトル名は使えません")
    TargetExists,  // the export's folder is there ("同じディスク名があるディレクトリにはセーブできません")
    Failed,        // reading or writing failed, or the catalog refused the change
  };
  Kind kind = Kind::Failed;
  Notice notice;  // what to show; it names the file and the fault
};
// nullopt: done.
using ExchangeResult = std::optional<ExchangeFailure>;

// Reads base.dat, file.dat and dir.dat of `dir` and checks them: one entry
// within 64 KiB and in range, a genre that is not empty or "<<すべて>>",
// dir.dat of exactly DirCount + 1 whole records, file.dat of FileCount to
// 32,767 whole records (the ones after FileCount are stale), and the records
// keep the catalog's invariants (CheckDiskBytes); a wide.dat beside them
// must be sound and give exactly those record files and counts, and a root
// record with the mark must have one. The disk's name is not judged here:
// an import may give it another.
ExchangeResult ReadExportedDisk(const std::string& dir, ExportedDisk& out);

struct ImportOptions {
  std::optional<std::string> genre;  // in place of base.dat's, with the registration's checks
  std::optional<std::string> title;  // in place of base.dat's name, converted to half-width as registration does
};

// Adds the exported disk in `dir` to the catalog. The name (base.dat's or
// the title) must pass IncomingDiskNameNotice and be free (CheckDiskFolderFree);
// a name taken is refused, never overwritten. On success `installed` (when
// given) is the new disk's entry. A failure leaves the catalog as it was.
ExchangeResult ImportDisk(const CatalogStore& store, const std::string& dir, const ImportOptions& options,
                          DiskEntry* installed = nullptr);

// Writes disk `disk` as the folder `dir`/<name>. Refused when the folder is
// there, when `dir` lies inside a disk's folder of the catalog, and for a
// disk whose files the import would refuse. A failure leaves `dir` as it was.
// The files go into a temporary folder ".vu-export-<pid>-<n>" of `dir`,
// held with flock(2) while the export runs; it first removes any such
// folder in `dir` whose writer is gone (RemoveDeadExports).
ExchangeResult ExportDisk(const CatalogStore& store, std::string_view disk, const std::string& dir);

// Removes from `dir` the temporary folders of exports that were killed:
// not held, and the process their name gives is gone. Only the files an
// export writes are removed; a folder holding anything else stays. Returns
// the names removed. Used by the export, `zumora repair` (on the data
// directory) and the export dialog's start (on the folder it shows).
std::vector<std::string> RemoveDeadExports(const std::string& dir);

// True for the name of an export's temporary folder (".vu-export-<pid>-<n>").
bool IsExportTempName(std::string_view name);

}  // namespace vu::catalog
