#include "catalog/catalog_changes.h"

#include "catalog/wide_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "catalog/store_ops.h"
#include "catalog/temp_folder.h"

namespace vu::catalog {
namespace {

enum class Outcome { Finished, Undone };

Status Err(std::string_view where, const char* what, int e) {
  StoreError kind = e == ENOENT ? StoreError::NotFound
                    : e == EEXIST ? StoreError::Exists
                    : (e == EROFS || e == EACCES) ? StoreError::ReadOnly
                                                  : StoreError::Io;
  return Status::Fail(kind, std::string(where) + ": " + what + " (" + std::strerror(e) + ")");
}

bool IsFolder(const CatalogStore& store, std::string_view name) {
  struct stat st;
  return ::lstat(store.PathOf(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The index's entries; a missing index counts as an empty one.
Status ReadEntries(const CatalogStore& store, std::vector<DiskEntry>& out) {
  Status s = store.ReadDiskEntries(out);
  if (s.kind == StoreError::NotFound) {
    out.clear();
    return Status::Ok();
  }
  return s;
}

bool HasEntry(const std::vector<DiskEntry>& entries, std::string_view name) {
  return std::any_of(entries.begin(), entries.end(), [&](const DiskEntry& e) { return e.Name == name; });
}

Status EntryOf(const Journal& j, DiskEntry& out) {
  std::vector<IndexEntry> parsed;
  if (Status s = ParseIndex(j.entry, parsed); !s || parsed.size() != 1) {
    return Status::Fail(StoreError::Damaged, std::string(kJournalFile) + ": entry が索引の 1 件になっていません");
  }
  out = parsed[0].entry;
  return Status::Ok();
}

Status RenameFolder(const CatalogStore& store, std::string_view from, std::string_view to, bool& taken) {
  taken = false;
  int e = ops::RenameNoReplace(store.PathOf(from), store.PathOf(to));
  if (e == EEXIST || e == ENOTEMPTY) {
    taken = true;
    return Status::Ok();
  }
  if (e) return Err(from, "フォルダの名前を変えられません", e);
  if (int d = ops::SyncDir(store.data_dir())) return Err(store.data_dir(), "ディスクに書き出せません", d);
  return Status::Ok();
}

Status RemoveIfThere(const CatalogStore& store, std::string_view folder) {
  if (!IsFolder(store, folder)) return Status::Ok();
  return store.RemoveDiskFolder(folder);
}

// --- The steps of each change. Each looks before it acts, so running it
// again after a crash goes on where the first run stopped.

Status ApplyInstall(const CatalogStore& store, const Journal& j, Outcome& out) {
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  out = Outcome::Finished;
  if (HasEntry(entries, j.disk)) return Status::Ok();
  if (IsFolder(store, j.temp)) {
    // The record files' names in the folder reach the disk before the
    // folder can become the disk's.
    if (int e = ops::SyncDir(store.PathOf(j.temp))) return Err(j.temp, "ディスクに書き出せません", e);
    bool taken = false;
    if (Status s = RenameFolder(store, j.temp, j.disk, taken); !s) return s;
    if (taken) {
      // The name was taken meanwhile: the new disk does not go in.
      out = Outcome::Undone;
      return store.RemoveDiskFolder(j.temp);
    }
  } else if (!IsFolder(store, j.disk)) {
    out = Outcome::Undone;  // nothing of it is left
    return Status::Ok();
  }
  DiskEntry entry;
  if (Status s = EntryOf(j, entry); !s) return s;
  return store.AppendDiskEntry(entry);
}

Status ApplyRename(const CatalogStore& store, const Journal& j, Outcome& out) {
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  const bool has_old = HasEntry(entries, j.disk), has_new = HasEntry(entries, j.new_name);
  out = Outcome::Undone;
  if (!has_old) {
    if (has_new) out = Outcome::Finished;
    return Status::Ok();
  }
  if (has_new) return Status::Ok();
  const bool old_folder = IsFolder(store, j.disk), new_folder = IsFolder(store, j.new_name);
  if (old_folder == new_folder) return Status::Ok();  // not begun, or the new name is someone else's
  if (old_folder) {
    bool taken = false;
    if (Status s = RenameFolder(store, j.disk, j.new_name, taken); !s) return s;
    if (taken) return Status::Ok();
  }
  out = Outcome::Finished;
  return store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
    if (e.Name != j.disk) return e;
    DiskEntry renamed = e;
    renamed.Name = j.new_name;
    return renamed;
  });
}

Status MoveAside(const CatalogStore& store, const Journal::Pair& p) {
  if (!IsFolder(store, p.disk)) return Status::Ok();
  bool taken = false;
  if (Status s = RenameFolder(store, p.disk, p.temp, taken); !s) return s;
  if (taken) return Status::Fail(StoreError::Io, p.temp + ": 一時フォルダの名前がすでにあります");
  return Status::Ok();
}

// Folders to their temporary names, the entries out of the index, then the
// temporary folders removed.
Status ApplyDelete(const CatalogStore& store, const Journal& j, Outcome& out) {
  out = Outcome::Finished;
  std::vector<Journal::Pair> pairs;
  std::vector<std::string> keep;
  if (j.op == Journal::Op::Delete) {
    pairs.push_back({j.disk, j.temp});
  } else {
    pairs = j.pairs;
    keep = j.keep;
  }
  for (const auto& p : pairs) {
    if (Status s = MoveAside(store, p); !s) return s;
  }
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  auto dropped = [&](const DiskEntry& e) {
    if (j.op == Journal::Op::Delete) return e.Name == j.disk;
    return std::find(keep.begin(), keep.end(), e.Name) == keep.end();
  };
  if (std::any_of(entries.begin(), entries.end(), dropped)) {
    Status s = store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
      if (dropped(e)) return std::nullopt;
      return e;
    });
    if (!s) return s;
  }
  for (const auto& p : pairs) {
    if (Status s = RemoveIfThere(store, p.temp); !s) return s;
  }
  return Status::Ok();
}

// True when the file holds exactly the bytes a journal line sums up.
bool Matches(const std::string& path, const NewFileSum& f) {
  std::string bytes;
  return ReadCatalogFile(path, path, bytes) && bytes.size() == f.size && Crc32(bytes) == f.crc;
}

// `written`: the caller has just written every new file whole, so reading
// them back to compare their sums would only cost time.
Status ApplyReplace(const CatalogStore& store, const Journal& j, Outcome& out, bool written = false) {
  std::vector<std::string> news, targets;
  bool whole = true;
  for (const auto& f : j.files) {
    std::string target;
    if (Status s = store.DiskFilePath(j.disk, f.name, target); !s) return s;
    targets.push_back(target);
    news.push_back(target + kNewFileSuffix);
    whole = whole && (written || Matches(news.back(), f) || Matches(target, f));
  }
  if (!whole) {
    // The new files were never all written: the old ones stay.
    out = Outcome::Undone;
    for (const auto& n : news) {
      if (int e = ops::Unlink(n); e && e != ENOENT) return Err(n, "削除できません", e);
    }
    return Status::Ok();
  }
  out = Outcome::Finished;
  for (std::size_t i = 0; i < news.size(); ++i) {
    if (!Present(news[i])) continue;
    if (int e = ops::Rename(news[i], targets[i])) return Err(j.disk + "/" + j.files[i].name, "置き換えられません", e);
  }
  if (int e = ops::SyncDir(store.PathOf(j.disk))) return Err(j.disk, "ディスクに書き出せません", e);
  DiskEntry entry;
  if (Status s = EntryOf(j, entry); !s) return s;
  // An entry that is already as it should be (a title changes no count)
  // would be rewritten with the same bytes: that costs a flush and no more.
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  if (std::all_of(entries.begin(), entries.end(), [&](const DiskEntry& e) { return e.Name != j.disk || e == entry; })) {
    return Status::Ok();
  }
  return store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
    if (e.Name != j.disk) return e;
    return entry;
  });
}

// The runs of a patch, the new bytes or the old ones, file by file in the
// order the journal names the files, each file flushed once.
int WritePatches(const CatalogStore& store, const Journal& j, bool undo, std::string& failed) {
  std::vector<std::string> files;
  for (const auto& p : j.patches) {
    if (std::find(files.begin(), files.end(), p.file) == files.end()) files.push_back(p.file);
  }
  for (const auto& file : files) {
    std::vector<ops::Patch> runs;
    for (const auto& p : j.patches) {
      if (p.file == file) runs.push_back({p.offset, undo ? p.original : p.patch});
    }
    if (undo) std::reverse(runs.begin(), runs.end());
    std::string path;
    if (!store.DiskFilePath(j.disk, file, path)) return EINVAL;
    if (int e = ops::PatchFile(path, runs)) {
      failed = j.disk + "/" + file;
      return e;
    }
  }
  return 0;
}

// Writing the same bytes again is harmless, so the patch is simply made
// (again); the files themselves never change size.
Status ApplyPatch(const CatalogStore& store, const Journal& j, Outcome& out) {
  out = Outcome::Finished;
  std::string failed;
  if (int e = WritePatches(store, j, /*undo=*/false, failed)) return Err(failed, "書き込めません", e);
  return Status::Ok();
}

Status Apply(const CatalogStore& store, const Journal& j, Outcome& out) {
  switch (j.op) {
    case Journal::Op::Install: return ApplyInstall(store, j, out);
    case Journal::Op::Rename: return ApplyRename(store, j, out);
    case Journal::Op::Delete:
    case Journal::Op::DeleteAll: return ApplyDelete(store, j, out);
    case Journal::Op::Replace: return ApplyReplace(store, j, out);
    case Journal::Op::Patch: return ApplyPatch(store, j, out);
  }
  return Status::Fail(StoreError::Damaged, "?");
}

// --- The journal file.

Status WriteJournal(const CatalogStore& store, const Journal& j) {
  const std::string tmp = store.PathOf(kJournalTempFile);
  if (int e = ops::WriteFile(tmp, EncodeJournal(j))) {
    (void)ops::Unlink(tmp);
    return Err(kJournalTempFile, "書き込めません", e);
  }
  if (int e = ops::Rename(tmp, store.PathOf(kJournalFile))) return Err(kJournalFile, "置けません", e);
  if (int e = ops::SyncDir(store.data_dir())) return Err(store.data_dir(), "ディスクに書き出せません", e);
  return Status::Ok();
}

// After a change that happened, the removal need not reach the disk at
// once: a journal that comes back after a power cut is run again, which
// changes nothing, and the next change's flush of this folder makes the
// removal durable before that change does anything. After a change that was
// taken back it must (`durable`): run again, it would be made after all.
Status RemoveJournal(const CatalogStore& store, bool durable) {
  if (int e = ops::Unlink(store.PathOf(kJournalFile)); e && e != ENOENT) return Err(kJournalFile, "削除できません", e);
  if (!durable) return Status::Ok();
  if (int e = ops::SyncDir(store.data_dir())) return Err(store.data_dir(), "ディスクに書き出せません", e);
  return Status::Ok();
}

// Reads the journal; `present` false when there is none.
Status ReadJournal(const CatalogStore& store, std::string& bytes, bool& present) {
  Status s = ReadCatalogFile(store.PathOf(kJournalFile), kJournalFile, bytes);
  present = s.kind != StoreError::NotFound;
  return present ? s : Status::Ok();
}

std::vector<std::string> DisksOf(const Journal& j) {
  std::vector<std::string> d;
  if (j.op == Journal::Op::DeleteAll) {
    for (const auto& p : j.pairs) d.push_back(p.disk);
  } else {
    d.push_back(j.disk);
    if (!j.new_name.empty()) d.push_back(j.new_name);
  }
  return d;
}

// The disk a temporary folder was made for: the text after its third ";".
std::string DiskOfTemp(std::string_view temp) {
  std::size_t n = 0, at = 0;
  for (std::size_t i = 0; i < temp.size(); ++i) {
    if (temp[i] == ';' && ++n == 3) {
      at = i + 1;
      break;
    }
  }
  return n == 3 ? std::string(temp.substr(at)) : std::string();
}

// Temporary folders that no living writer holds are what killed writers
// left: they go. One the index names (a foreign catalog) is never touched.
Status SweepTemps(const CatalogStore& store, RecoveryReport& report) {
  DIR* d = ::opendir(store.data_dir().c_str());
  if (!d) return Err(store.data_dir(), "フォルダを読めません", errno);
  std::vector<std::string> temps;
  while (dirent* e = ::readdir(d)) {
    if (IsTempFolderName(e->d_name) && IsFolder(store, e->d_name)) temps.push_back(e->d_name);
  }
  ::closedir(d);
  if (temps.empty()) return Status::Ok();
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  for (const auto& t : temps) {
    if (HasEntry(entries, t)) continue;
    int fd = -1;
    if (!TryHoldFolder(store, t, fd)) continue;
    Status s = store.RemoveDiskFolder(t);
    ::close(fd);
    if (!s) return s;
    std::string disk = DiskOfTemp(t);
    report.removed_temps.push_back(disk.empty() ? t : disk);
  }
  return Status::Ok();
}

bool NeedsRecovery(const CatalogStore& store) {
  DIR* d = ::opendir(store.data_dir().c_str());
  if (!d) return false;
  bool needed = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == kJournalFile || n == kJournalTempFile || n == kIndexTempFile || IsTempFolderName(n)) needed = true;
  }
  ::closedir(d);
  return needed;
}

// After a step of a change failed, the change is taken back where that is
// still possible, so the caller is told the truth: it did not happen.
enum class UndoResult { Undone, AlreadyDone, Failed };

UndoResult RenameBack(const CatalogStore& store, const std::string& from, const std::string& to) {
  if (!IsFolder(store, from) || IsFolder(store, to)) return UndoResult::Undone;
  bool taken = false;
  if (!RenameFolder(store, from, to, taken) || taken) return UndoResult::Failed;
  return UndoResult::Undone;
}

UndoResult Undo(const CatalogStore& store, const Journal& j) {
  std::vector<DiskEntry> entries;
  if (!ReadEntries(store, entries)) return UndoResult::Failed;
  switch (j.op) {
    case Journal::Op::Install:
      if (HasEntry(entries, j.disk)) return UndoResult::AlreadyDone;
      return RenameBack(store, j.disk, j.temp);
    case Journal::Op::Rename:
      if (!HasEntry(entries, j.disk)) return UndoResult::AlreadyDone;
      return RenameBack(store, j.new_name, j.disk);
    case Journal::Op::Delete:
      if (!HasEntry(entries, j.disk)) return UndoResult::AlreadyDone;
      return RenameBack(store, j.temp, j.disk);
    case Journal::Op::DeleteAll: {
      bool listed = false;
      for (const auto& p : j.pairs) listed = listed || HasEntry(entries, p.disk);
      if (!listed) return UndoResult::AlreadyDone;
      for (const auto& p : j.pairs) {
        if (RenameBack(store, p.temp, p.disk) == UndoResult::Failed) return UndoResult::Failed;
      }
      return UndoResult::Undone;
    }
    case Journal::Op::Replace:
      for (const auto& f : j.files) {
        std::string target;
        (void)store.DiskFilePath(j.disk, f.name, target);
        // A file already replaced cannot be taken back: finish instead.
        if (!Present(target + kNewFileSuffix) && Matches(target, f)) return UndoResult::AlreadyDone;
      }
      for (const auto& f : j.files) {
        std::string target;
        (void)store.DiskFilePath(j.disk, f.name, target);
        if (int e = ops::Unlink(target + kNewFileSuffix); e && e != ENOENT) return UndoResult::Failed;
      }
      return UndoResult::Undone;
    case Journal::Op::Patch: {
      std::string failed;
      return WritePatches(store, j, /*undo=*/true, failed) ? UndoResult::Failed : UndoResult::Undone;
    }
  }
  return UndoResult::Failed;
}

// A change whose step failed: taken back, or finished when it is past the
// point of return. Either way the journal goes if it can; if it cannot,
// the next writer's recovery finishes the change.
Status AfterFailure(const CatalogStore& store, const Journal& j, Status failed, Outcome& out) {
  switch (Undo(store, j)) {
    case UndoResult::Undone:
      out = Outcome::Undone;
      (void)RemoveJournal(store, /*durable=*/true);
      return failed;
    case UndoResult::AlreadyDone: {
      RecoveryReport r;
      if (RecoverLocked(store, r) && r.kind == RecoveryReport::Kind::Finished) {
        out = Outcome::Finished;
        return Status::Ok();
      }
      return failed;
    }
    case UndoResult::Failed:
      break;
  }
  return failed;
}

// The journal, the steps, the journal gone. Once the steps are done the
// change has happened, even if the journal cannot be removed: running it
// again changes nothing.
Status RunChange(const CatalogStore& store, const Journal& j, Outcome& out) {
  if (Status s = WriteJournal(store, j); !s) {
    (void)RemoveJournal(store, /*durable=*/true);
    return s;
  }
  if (Status s = Apply(store, j, out); !s) return AfterFailure(store, j, s, out);
  (void)RemoveJournal(store, /*durable=*/false);
  return Status::Ok();
}

}  // namespace

Status RecoverLocked(const CatalogStore& store, RecoveryReport& report) {
  report = RecoveryReport{};
  // A journal never renamed into place: its change had not begun. An index
  // rewrite cut short: the index is whole, its temporary file is not.
  for (const char* stale : {kJournalTempFile, kIndexTempFile}) {
    const std::string path = store.PathOf(stale);
    if (!Present(path)) continue;
    if (int e = ops::Unlink(path); e && e != ENOENT) return Err(stale, "削除できません", e);
  }
  std::string bytes;
  bool present = false;
  if (Status s = ReadJournal(store, bytes, present); !s) return s;
  if (present) {
    Journal j;
    if (Status s = DecodeJournal(bytes, j); !s) {
      report.kind = RecoveryReport::Kind::Refused;
      report.error = s.error;
      return Status::Ok();
    }
    report.op = j.op;
    report.disks = DisksOf(j);
    Outcome out = Outcome::Finished;
    if (Status s = Apply(store, j, out); !s) return s;
    if (Status s = RemoveJournal(store, /*durable=*/out == Outcome::Undone); !s) return s;
    report.kind = out == Outcome::Finished ? RecoveryReport::Kind::Finished : RecoveryReport::Kind::Undone;
  }
  return SweepTemps(store, report);
}

Status BeginChange(const CatalogStore& store, CatalogLock& lock) {
  if (Status s = lock.Acquire(store); !s) return s;
  RecoveryReport report;
  if (Status s = RecoverLocked(store, report); !s) return s;
  if (report.kind == RecoveryReport::Kind::Refused) {
    return Status::Fail(StoreError::Damaged, report.error + "\nzumora repair で脇へ移すまで、カタログは変更できません");
  }
  return Status::Ok();
}

Status RecoverCatalog(const CatalogStore& store, RecoveryReport& report) {
  report = RecoveryReport{};
  if (!NeedsRecovery(store)) return Status::Ok();
  CatalogLock lock;
  if (Status s = lock.Acquire(store); !s) return s;
  return RecoverLocked(store, report);
}

std::string RecoveryMessage(const RecoveryReport& r) {
  using Kind = RecoveryReport::Kind;
  if (r.kind == Kind::Refused) {
    return "変更記録 " + std::string(kJournalFile) + " が壊れているので使えません。\r" + r.error +
           "\rzumora repair で脇へ移すまで、カタログは変更できません。";
  }
  std::string text;
  if (r.kind == Kind::Finished || r.kind == Kind::Undone) {
    std::string what;
    auto quoted = [](const std::string& n) { return "「" + n + "」"; };
    switch (r.op) {
      case Journal::Op::Install: what = quoted(r.disks[0]) + "の登録"; break;
      case Journal::Op::Rename: what = quoted(r.disks[0]) + "から" + quoted(r.disks[1]) + "へのディスク名変更"; break;
      case Journal::Op::Delete: what = quoted(r.disks[0]) + "の削除"; break;
      case Journal::Op::DeleteAll: what = "全部削除"; break;
      case Journal::Op::Replace:
      case Journal::Op::Patch: what = quoted(r.disks[0]) + "のファイル情報の変更"; break;
    }
    text = "途中で止まった" + what + "を" + (r.kind == Kind::Finished ? "最後まで行いました。" : "取り消しました。");
  }
  for (const auto& t : r.removed_temps) {
    if (!text.empty()) text += "\r";
    text += "中断された「" + t + "」の登録の途中のデータを削除しました。";
  }
  return text;
}

bool RecoveryPending(const CatalogStore& store) {
  if (!Present(store.PathOf(kJournalFile))) return false;
  CatalogLock shared;
  (void)shared.AcquireShared(store);  // a writer at work finishes and takes its journal away
  return Present(store.PathOf(kJournalFile));
}

Status RepairCatalog(const CatalogStore& store, bool drop_missing, RepairReport& report) {
  report = RepairReport{};
  CatalogLock lock;
  if (Status s = lock.Acquire(store); !s) return s;
  std::string bytes;
  bool present = false;
  if (Status s = ReadJournal(store, bytes, present); !s) return s;
  Journal j;
  if (present && !DecodeJournal(bytes, j)) {
    if (int e = ops::Rename(store.PathOf(kJournalFile), store.PathOf(kJournalDamagedFile))) {
      return Err(kJournalFile, "脇へ移せません", e);
    }
    if (int e = ops::SyncDir(store.data_dir())) return Err(store.data_dir(), "ディスクに書き出せません", e);
    report.moved_aside = true;
  }
  if (Status s = RecoverLocked(store, report.recovery); !s) return s;
  if (!drop_missing) return Status::Ok();
  std::vector<DiskEntry> entries;
  if (Status s = store.ReadDiskEntries(entries); !s) return s;
  auto missing = [&](const DiskEntry& e) { return !CheckDiskName(e.Name) || !IsFolder(store, e.Name); };
  for (const auto& e : entries) {
    if (missing(e)) report.dropped.push_back(e.Name);
  }
  if (report.dropped.empty()) return Status::Ok();
  return store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
    if (missing(e)) return std::nullopt;
    return e;
  });
}

Status InstallDisk(const CatalogStore& store, std::string_view temp, const DiskEntry& entry) {
  if (Status s = CheckDiskName(entry.Name); !s) return s;
  if (!IsTempFolderName(temp) || !IsFolder(store, temp)) {
    return Status::Fail(StoreError::NotFound, std::string(temp) + ": 一時フォルダがありません");
  }
  CatalogLock lock;
  if (Status s = BeginChange(store, lock); !s) return s;
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  if (HasEntry(entries, entry.Name) || Present(store.PathOf(entry.Name))) {
    return Status::Fail(StoreError::Exists, entry.Name + ": 同じ名前のディスクがあります");
  }
  Journal j;
  j.op = Journal::Op::Install;
  j.disk = entry.Name;
  j.temp = std::string(temp);
  if (Status s = FormatDiskEntry(entry, j.entry); !s) return s;
  Outcome out = Outcome::Finished;
  if (Status s = RunChange(store, j, out); !s) return s;
  if (out == Outcome::Undone) return Status::Fail(StoreError::Exists, entry.Name + ": 同じ名前のディスクがあります");
  return Status::Ok();
}

Status ReplaceDiskFiles(const CatalogStore& store, const DiskEntry& entry, const std::vector<NewDiskFile>& files) {
  CatalogLock lock;
  if (Status s = BeginChange(store, lock); !s) return s;
  return ReplaceDiskFilesLocked(store, entry, files);
}

Status ReplaceDiskFilesLocked(const CatalogStore& store, const DiskEntry& entry,
                              const std::vector<NewDiskFile>& files) {
  std::vector<DiskEntry> entries;
  if (Status s = store.ReadDiskEntries(entries); !s) return s;
  if (!HasEntry(entries, entry.Name)) {
    return Status::Fail(StoreError::NotFound, entry.Name + ": 索引にありません");
  }
  if (!IsFolder(store, entry.Name)) return Status::Fail(StoreError::NotFound, entry.Name + ": フォルダがありません");
  Journal j;
  j.op = Journal::Op::Replace;
  j.disk = entry.Name;
  if (Status s = FormatDiskEntry(entry, j.entry); !s) return s;
  for (const auto& f : files) {
    if (f.name != kFileRecordsFile && f.name != kDirRecordsFile && f.name != kWideFile) {
      return Status::Fail(StoreError::BadName, f.name + ": ディスクのフォルダのファイルではありません");
    }
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    for (std::string_view piece : f.pieces) {
      size += piece.size();
      if (!f.crc) crc = Crc32(piece, crc);
    }
    if (f.crc) crc = *f.crc;
    j.files.push_back({f.name, size, crc});
  }
  if (Status s = WriteJournal(store, j); !s) {
    (void)RemoveJournal(store, /*durable=*/true);
    return s;
  }
  // The new versions go beside the old ones after the journal names them,
  // so a crash while they are written is undone by their sums.
  Outcome out = Outcome::Finished;
  for (const auto& f : files) {
    std::string path;
    (void)store.DiskFilePath(entry.Name, f.name, path);
    const int e = f.old_bytes.empty() ? ops::WriteFile(path + kNewFileSuffix, f.pieces)
                                      : ops::WriteFile(path + kNewFileSuffix, f.pieces, path, f.old_bytes);
    if (e) {
      return AfterFailure(store, j, Err(entry.Name + "/" + f.name, "書き込めません", e), out);
    }
  }
  if (Status s = ApplyReplace(store, j, out, /*written=*/true); !s) return AfterFailure(store, j, s, out);
  (void)RemoveJournal(store, /*durable=*/false);
  return Status::Ok();
}

Status PatchFileRecordsLocked(const CatalogStore& store, std::string_view disk, std::uint64_t offset,
                              std::string_view original, std::string_view patch) {
  if (original.size() != patch.size() || patch.empty() || patch.size() > kFileRecordSize) {
    return Status::Fail(StoreError::BadName, "file.dat の書き換えは 1 レコードの中だけです");
  }
  return PatchDiskFilesLocked(store, disk, {{kFileRecordsFile, offset, std::string(patch), std::string(original)}});
}

Status PatchDiskFilesLocked(const CatalogStore& store, std::string_view disk,
                            std::vector<Journal::FilePatch> patches) {
  for (const auto& p : patches) {
    if (p.original.size() != p.patch.size() || p.patch.empty() || p.patch.size() > kMaxPatchBytes) {
      return Status::Fail(StoreError::BadName, p.file + ": 書き換える範囲が大きすぎます");
    }
  }
  Journal j;
  j.op = Journal::Op::Patch;
  j.disk = std::string(disk);
  j.patches = std::move(patches);
  Outcome out = Outcome::Finished;
  return RunChange(store, j, out);
}

Status RenameDiskFolder(const CatalogStore& store, std::string_view from, std::string_view to) {
  if (Status s = CheckDiskName(from); !s) return s;
  if (Status s = CheckDiskName(to); !s) return s;
  CatalogLock lock;
  if (Status s = BeginChange(store, lock); !s) return s;
  std::vector<DiskEntry> entries;
  if (Status s = store.ReadDiskEntries(entries); !s) return s;
  if (!HasEntry(entries, from)) return Status::Fail(StoreError::NotFound, std::string(from) + ": 目録にありません");
  if (HasEntry(entries, to) || Present(store.PathOf(to))) {
    return Status::Fail(StoreError::Exists, std::string(to) + ": 同じ名前のディスクがあります");
  }
  if (!IsFolder(store, from)) return Status::Fail(StoreError::NotFound, std::string(from) + ": フォルダがありません");
  Journal j;
  j.op = Journal::Op::Rename;
  j.disk = std::string(from);
  j.new_name = std::string(to);
  Outcome out = Outcome::Finished;
  if (Status s = RunChange(store, j, out); !s) return s;
  if (out == Outcome::Undone) return Status::Fail(StoreError::Exists, std::string(to) + ": 同じ名前のフォルダがあります");
  return Status::Ok();
}

namespace {

// A disk folder that holds a folder was not made by the catalog: it stays.
bool HoldsFolder(const CatalogStore& store, std::string_view disk) {
  DIR* d = ::opendir(store.PathOf(disk).c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    found = found || IsFolder(store, std::string(disk) + "/" + std::string(n));
  }
  ::closedir(d);
  return found;
}

}  // namespace

Status DeleteDiskFolder(const CatalogStore& store, std::string_view name) {
  CatalogLock lock;
  if (Status s = BeginChange(store, lock); !s) return s;
  const bool folder = CheckDiskName(name) && IsFolder(store, name);
  if (folder && HoldsFolder(store, name)) {
    return Status::Fail(StoreError::Io, std::string(name) + ": フォルダの中にフォルダがあるので削除しません");
  }
  if (!folder) {
    // Only the entry: its name may be no folder at all (a damaged index).
    return store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
      if (e.Name == name) return std::nullopt;
      return e;
    });
  }
  Journal j;
  j.op = Journal::Op::Delete;
  j.disk = std::string(name);
  j.temp = TempFolderName(store, "old", name);
  Outcome out = Outcome::Finished;
  return RunChange(store, j, out);
}

Status DeleteEveryDisk(const CatalogStore& store, std::vector<std::string>& kept) {
  kept.clear();
  CatalogLock lock;
  if (Status s = BeginChange(store, lock); !s) return s;
  std::vector<DiskEntry> entries;
  if (Status s = ReadEntries(store, entries); !s) return s;
  Journal j;
  j.op = Journal::Op::DeleteAll;
  for (const auto& e : entries) {
    if (!CheckDiskName(e.Name) || !IsFolder(store, e.Name)) continue;
    if (std::any_of(j.pairs.begin(), j.pairs.end(), [&](const Journal::Pair& p) { return p.disk == e.Name; }) ||
        std::find(j.keep.begin(), j.keep.end(), e.Name) != j.keep.end()) {
      continue;  // a name listed twice in a damaged index
    }
    if (HoldsFolder(store, e.Name)) {
      j.keep.push_back(e.Name);
    } else {
      j.pairs.push_back({e.Name, TempFolderName(store, "old", e.Name)});
    }
  }
  kept = j.keep;
  Outcome out = Outcome::Finished;
  return RunChange(store, j, out);
}

}  // namespace vu::catalog
