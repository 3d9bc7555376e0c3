// Changes of the catalog that touch more than one file, each made whole or
// not at all, whatever step a crash or a power cut stops it at.
//
// Design. A change takes the catalog lock (catalog_lock.h), finishes any
// change a dead writer left, checks what it needs, writes the journal
// (journal.h: what it is about to do, flushed, under a temporary name and
// renamed into place), does its steps, each flushed with its folder before
// the next one depends on it, and removes the journal. Every step can be
// repeated, and each looks at what is already done before it acts, so
// recovery is the same code run again: it finishes the change where that is
// possible and undoes it where it is not (a name taken meanwhile, new files
// that were never written whole). Afterwards the index and the folders agree
// as if the change had happened whole or not at all.
//
// The journal is one extra file that nothing else reads; filebase.dat,
// file.dat and dir.dat keep their layout.
#pragma once

#include "catalog/catalog_lock.h"
#include "catalog/catalog_store.h"
#include "catalog/journal.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vu::catalog {

struct RecoveryReport {
  enum class Kind {
    Nothing,   // no journal was waiting
    Finished,  // a change cut short was completed
    Undone,    // a change cut short was taken back
    Refused,   // the journal cannot be used; nothing was changed
  };
  Kind kind = Kind::Nothing;
  Journal::Op op = Journal::Op::Install;
  std::vector<std::string> disks;          // the disks the change was about
  std::vector<std::string> removed_temps;  // temporary folders of killed writers, removed
  std::string error;                       // Refused: why

  bool changed() const { return kind == Kind::Finished || kind == Kind::Undone || !removed_temps.empty(); }
};

// Takes the lock and recovers. Does nothing, and takes no lock, when there
// is no journal and no temporary folder, so a read-only catalog opens
// without an error.
Status RecoverCatalog(const CatalogStore& store, RecoveryReport& report);
// The same for a caller that holds the lock. A journal that is not a
// regular file, or whose change cannot be made (a step that fails for any
// reason but a catalog that cannot be written now), is Refused too.
Status RecoverLocked(const CatalogStore& store, RecoveryReport& report);

// For a caller that holds the lock: removes the temporary files the
// writers of the journal, the index and the mask lists leave when they are
// killed before their rename (recovery does it first of all).
Status RemoveStaleTemporaries(const CatalogStore& store);

// The message the windows show after a recovery that changed something, or
// that refused the journal; empty when there is nothing to say.
std::string RecoveryMessage(const RecoveryReport& report);

// True when a journal waits for recovery. A writer that holds the lock is
// waited for briefly, since its journal goes when it finishes. Writes
// nothing.
bool RecoveryPending(const CatalogStore& store);

// What `zumora repair` does: the recovery runs, and a journal it refuses
// (one that does not decode, is not a regular file, or whose change cannot
// be made) is moved aside as kJournalDamagedFile (numbered where one lies
// already), then the recovery runs again; with `drop_missing`, index
// entries whose folder is gone are dropped. A folder that holds records and
// has no entry is never removed.
struct RepairReport {
  bool moved_aside = false;
  std::string moved_to;  // the name the journal has now
  std::string why;       // why it could not be used
  RecoveryReport recovery;
  std::vector<std::string> dropped;
};
Status RepairCatalog(const CatalogStore& store, bool drop_missing, RepairReport& report);

// A complete temporary folder (temp_folder.h) becomes disk `entry.Name`,
// with its entry appended to the index. Exists when a disk or a folder has
// that name; the temporary folder is then left to the caller.
Status InstallDisk(const CatalogStore& store, std::string_view temp, const DiskEntry& entry);

// Takes the lock for a change and first finishes or undoes what a dead
// writer left. Damaged while a journal that cannot be used waits for
// `zumora repair`. The lock is held until `lock` goes.
Status BeginChange(const CatalogStore& store, CatalogLock& lock);

// The new bytes of one file of a disk folder: `pieces` one after another,
// each valid for the call, so an edit can put a record file of megabytes
// together from parts of the old one without copying it first.
struct NewDiskFile {
  std::string name;  // "file.dat", "dir.dat" or "wide.dat"
  std::vector<std::string_view> pieces;
  // The mapped bytes of the file being replaced, when pieces come from it:
  // those are then copied from the file inside the kernel.
  std::string_view old_bytes = {};
  // The sum of the pieces when the caller knows it already (worked out
  // from sums it had), so that the pieces are not read again for it.
  std::optional<std::uint32_t> crc = {};
};

// Some files of one disk folder and the disk's index entry, replaced
// together. `entry.Name` is the disk.
Status ReplaceDiskFiles(const CatalogStore& store, const DiskEntry& entry, const std::vector<NewDiskFile>& files);
// The same for a caller that holds the lock from BeginChange, so that what
// it read before and what it writes now are one change.
Status ReplaceDiskFilesLocked(const CatalogStore& store, const DiskEntry& entry,
                              const std::vector<NewDiskFile>& files);

// Bytes of one record of a disk's file.dat, from `original` to `patch`, in
// place: what a title changes, which touches one file and not the index.
// For a caller that holds the lock and has read `original` under it.
Status PatchFileRecordsLocked(const CatalogStore& store, std::string_view disk, std::uint64_t offset,
                              std::string_view original, std::string_view patch);
// Runs of bytes of a disk's files changed in place in one change, each
// from its `original` (read under the lock) to its `patch`, files flushed
// once each in the order the runs name them: a title of a wide disk, which
// changes a few fields and writes its text into wide.dat's free room.
Status PatchDiskFilesLocked(const CatalogStore& store, std::string_view disk,
                            std::vector<Journal::FilePatch> patches);

// Every file of a folder of the data directory, by name, with its size and
// CRC-32: what a rescan compares to tell whether a disk changed meanwhile,
// and what its journal keeps of the new folder.
Status FolderSums(const CatalogStore& store, std::string_view folder, std::vector<NewFileSum>& out);

// A rescan's new folder `temp`, written whole and flushed, whose files
// FolderSums gives as `files`, takes the place of disk `entry.Name`'s
// folder, and the entry is rewritten in place as `entry`: the old folder
// goes aside, the new one takes its name, the entry is set, the old folder
// is removed. Which files the folders hold may differ (wide.dat may come or
// go). For a caller that holds the lock from BeginChange; the new folder is
// left to the caller when the change did not happen.
Status SwapDiskFolderLocked(const CatalogStore& store, std::string_view temp, const DiskEntry& entry,
                            const std::vector<NewFileSum>& files);

// Folder and entry of disk `from` get the name `to`. Exists when a disk or
// a folder is called `to`; NotFound without the entry or its folder.
Status RenameDiskFolder(const CatalogStore& store, std::string_view from, std::string_view to);

// The entry and the folder of one disk go. A folder that holds a folder is
// refused (Io) and nothing changes.
Status DeleteDiskFolder(const CatalogStore& store, std::string_view name);

// Every disk goes. A disk whose folder holds a folder keeps its entry and
// its folder, and is named in `kept`.
Status DeleteEveryDisk(const CatalogStore& store, std::vector<std::string>& kept);

}  // namespace vu::catalog
