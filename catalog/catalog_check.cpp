/*
 * Compares the index with the disk folders and describes each mismatch as a line of text added to
 * a caller's list, carrying on where it can so that one run reports many problems. CheckCatalog
 * reads the index, looks for leftovers of interrupted changes, passes the entries to CheckDisk
 * and, when no disks were named, looks for folders the index does not list. CheckDisk works from
 * files and CheckDiskBytes from bytes in memory; both go through the same tests of counts, sizes
 * and records. The counts of an entry must pass their range test before the records are examined,
 * because tables and loops are sized by them.
 */
#include "catalog/catalog_check.h"

#include "catalog/disk_exchange.h"
#include "catalog/disk_layout.h"
#include "catalog/journal.h"
#include "catalog/record_files.h"
#include "catalog/wide_disk.h"
#include "platform/fs/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace vu::catalog {
namespace {

// A damaged file.dat can break every one of its thousands of records; past
// this many per disk only their number is given.
constexpr int kMaxRecordFindings = 20;

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string DiskPrefix(std::string_view name) { return "ディスク " + Quoted(name) + ": "; }

// errno of stat(2) on `path`, 0 when it is there.
int StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0 ? 0 : errno; }

// Uses lstat, so a symbolic link counts as present even when its target is gone. Any failure, not
// just a missing name, reads as absent.
bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Whole records of `size` bytes; a partial record at the end is a finding.
long long CountRecords(const std::string& prefix, const char* file, unsigned long long size, std::size_t record_size,
                       std::vector<std::string>& findings) {
  // The division drops a partial record: with records of 100 bytes, a size of 250 gives 2 records
  // and a finding about the 50 bytes left over.
  const auto records = static_cast<long long>(size / record_size);
  if (size % record_size != 0) {
    findings.push_back(prefix + file + " の終わりに半端なレコードがあります (" + std::to_string(size) + " バイトは " +
                       std::to_string(record_size) + " バイトのレコード " + std::to_string(records) + " 件と " +
                       std::to_string(size % record_size) + " バイトです)");
  }
  // The whole records are still counted after a finding, so the comparison with the entry's counts
  // can go on.
  return records;
}

// The size of one record file of a disk, or a finding. Counts whole records
// in `records`.
bool RecordFileSize(const CatalogStore& store, const DiskEntry& e, const char* file, std::size_t record_size,
                    long long& records, std::vector<std::string>& findings) {
  const std::string prefix = DiskPrefix(e.Name);
  std::string path;
  (void)store.DiskFilePath(e.Name, file, path);
  // False means the file could not be examined, and `records` is then left as the caller set it. A
  // partial record at the end adds a finding but still returns true, so the caller goes on to read
  // the whole records before it.
  struct stat st;
  if (int err = StatPath(path, st)) {
    findings.push_back(prefix + file + (err == ENOENT ? " がありません" : " を調べられません (" + std::string(std::strerror(err)) + ")"));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    findings.push_back(prefix + file + " が普通のファイルではありません");
    return false;
  }
  records = CountRecords(prefix, file, static_cast<unsigned long long>(st.st_size), record_size, findings);
  return true;
}

// Guards CheckRecords, which allocates a table of FileCount + 1 elements and loops up to DirCount
// + 1; a negative or huge count must not get there. Both counts are tested before returning, so
// one bad count does not hide the other.
bool CountsInRange(const std::string& prefix, const DiskEntry& e, std::vector<std::string>& findings) {
  bool ok = true;
  // DirCount leaves out the root, which has a record of its own, so its limit is one below the
  // number of records dir.dat may hold.
  if (e.DirCount < 0 || e.DirCount > kMaxDirRecords - 1) {
    findings.push_back(prefix + "DirCount (" + std::to_string(e.DirCount) + ") が 0〜" +
                       std::to_string(kMaxDirRecords - 1) + " の範囲外です");
    ok = false;
  }
  if (e.FileCount < 0 || e.FileCount > kMaxRecordNumber) {
    findings.push_back(prefix + "FileCount (" + std::to_string(e.FileCount) + ") が 0〜" +
                       std::to_string(kMaxRecordNumber) + " の範囲外です");
    ok = false;
  }
  return ok;
}

// The records against the entry, once the counts are in range. A reader
// that is null could not be opened (its finding is already there).
void CheckRecords(const std::string& prefix, const DiskEntry& e, DirRecordReader* dirs, long long dir_records,
                  FileRecordReader* files, long long file_records, std::vector<std::string>& findings) {
  // dir.dat must match exactly: a DirCount of 3 needs 4 records, root included. file.dat is held
  // only to a minimum, so records past FileCount are no finding and are not read below.
  if (dirs && dir_records != e.DirCount + 1) {
    findings.push_back(prefix + "dir.dat のレコードが " + std::to_string(dir_records) + " 件あります (DirCount " +
                       std::to_string(e.DirCount) + " ならルートと合わせて " + std::to_string(e.DirCount + 1) +
                       " 件のはずです)");
  }
  if (files && file_records < e.FileCount) {
    findings.push_back(prefix + "file.dat のレコードが " + std::to_string(file_records) + " 件しかありません (FileCount は " +
                       std::to_string(e.FileCount) + " です)");
  }

  // Directories: parents below their children, LastFile ranges in order.
  // `owner[i]` is the directory whose range holds file record i, or -1.
  std::vector<int> owner(static_cast<std::size_t>(e.FileCount) + 1, -1);
  // `owner` may be compared with DirNo only while this is true. It stays false without a dir.dat
  // reader and drops to false at the first unreadable record or bad LastFile.
  bool ranges_ok = false;
  if (dirs) {
    ranges_ok = true;
    // The smaller number keeps a short dir.dat from being read past its end and a long one from
    // being read past the entry's count.
    const int n = std::min(dirs->count(), e.DirCount + 1);
    int prev_last = 0;
    DirRecord r;
    bool last_read = false;
    for (int k = 0; k < n; ++k) {
      // Cleared on each turn, so after the loop it tells whether `r` really holds the last record;
      // a failed read must not lend its values to the final comparison.
      last_read = false;
      // Records are numbered from 1 and directories from 0, so directory k is in record k + 1.
      if (Status s = dirs->Read(k + 1, r); !s) {
        findings.push_back(prefix + s.error);
        ranges_ok = false;
        continue;
      }
      last_read = true;
      const std::string rec = prefix + "dir.dat の " + std::to_string(k + 1) + " 件目 (ディレクトリ " +
                              std::to_string(k) + "): ";
      // Directory 0 is the root. For directory 3 the parents 0 to 2 pass; requiring a smaller
      // number also rules out cycles, so a walk upwards ends at the root.
      if (k == 0 && r.Parent != 0) {
        findings.push_back(rec + "ルートの Parent (" + std::to_string(r.Parent) + ") は 0 のはずです");
      } else if (k > 0 && (r.Parent < 0 || r.Parent >= k)) {
        findings.push_back(rec + "Parent (" + std::to_string(r.Parent) + ") が 0〜" + std::to_string(k - 1) +
                           " の範囲外です (親は子より前に置かれます)");
      }
      // Ranges build on the LastFile before them, so after the first break the later ones are
      // neither compared nor assigned, and one bad value does not set off a run of further
      // findings. Negative values are still reported for every record that can be read.
      if (r.LastFile < 0) {
        findings.push_back(rec + "LastFile (" + std::to_string(r.LastFile) + ") が負の値です");
        ranges_ok = false;
      } else if (ranges_ok && r.LastFile < prev_last) {
        findings.push_back(rec + "LastFile (" + std::to_string(r.LastFile) + ") が前のディレクトリの LastFile (" +
                           std::to_string(prev_last) + ") より小さくなっています");
        ranges_ok = false;
      } else if (ranges_ok) {
        // LastFile is cumulative. With values 2, 2, 5, directory 0 holds records 1 and 2,
        // directory 1 is empty and directory 2 holds 3 to 5. The limit of FileCount keeps the
        // index inside `owner` when LastFile is too large.
        for (int i = prev_last + 1; i <= std::min(r.LastFile, e.FileCount); ++i) owner[static_cast<std::size_t>(i)] = k;
      }
      prev_last = r.LastFile;
    }
    // Made only when the last directory the entry promises was there and could be read, since only
    // then is `r` that record.
    if (n == e.DirCount + 1 && last_read && r.LastFile != e.FileCount) {
      findings.push_back(prefix + "最後のディレクトリ (" + std::to_string(e.DirCount) + ") の LastFile (" +
                         std::to_string(r.LastFile) + ") が FileCount (" + std::to_string(e.FileCount) +
                         ") と違います");
    }
  }

  // Files: every record in use decodes and sits in its directory's range.
  if (files) {
    const int n = std::min(files->count(), e.FileCount);
    int shown = 0, more = 0;
    // With 25 bad records, the first 20 are described and the closing line gives the other 5 as a
    // number.
    auto add = [&](std::string text) {
      if (shown < kMaxRecordFindings) {
        findings.push_back(std::move(text));
        ++shown;
      } else {
        ++more;
      }
    };
    // The numbers alone: a check of every record needs no names, and the
    // edits run it before each change.
    FileRecordNumbers r;
    for (int i = 1; i <= n; ++i) {
      if (Status s = files->ReadNumbers(i, r); !s) {
        add(prefix + s.error);
        continue;
      }
      // A lambda, so the text is built only for a record that fails and sound records cost no
      // string work.
      auto rec = [&] { return prefix + "file.dat の " + std::to_string(i) + " 件目: "; };
      if (r.DirNo < 0 || r.DirNo > e.DirCount) {
        // An owner of -1 means no directory's range reaches this record, as when the last LastFile
        // falls short of FileCount. That shortfall is already one finding, so it is not repeated
        // for each record.
        add(rec() + "DirNo (" + std::to_string(r.DirNo) + ") が 0〜" + std::to_string(e.DirCount) + " の範囲外です");
      } else if (ranges_ok && owner[static_cast<std::size_t>(i)] >= 0 && owner[static_cast<std::size_t>(i)] != r.DirNo) {
        add(rec() + "DirNo (" + std::to_string(r.DirNo) + ") が LastFile から決まるディレクトリ (" +
            std::to_string(owner[static_cast<std::size_t>(i)]) + ") と違います");
      }
    }
    if (more > 0) findings.push_back(prefix + "file.dat のほか " + std::to_string(more) + " 件のレコードにも問題があります");
  }
}

// wide.dat of a disk that has one, whole, against the record files beside
// it; a marked root without it.
void CheckWideFile(const CatalogStore& store, const DiskEntry& e, std::vector<std::string>& findings) {
  const std::string prefix = DiskPrefix(e.Name);
  std::string path;
  (void)store.DiskFilePath(e.Name, kWideFile, path);
  fs::MappedFile wide;
  if (int err = wide.Open(path)) {
    if (err != ENOENT) {
      findings.push_back(prefix + kWideFile + (fs::IsNotAFile(err) ? ": " : " ") + fs::OpenErrorText("を読めません", err));
      return;
    }
    // A missing wide.dat is not a finding by itself. OpenWideDisk is asked with the entry, and
    // only its failure is reported; what it opens is dropped.
    std::shared_ptr<const OpenedWide> none;
    if (Status s = OpenWideDisk(store, e.Name, none, &e); !s) findings.push_back(prefix + s.error);
    return;
  }
  WideView view;
  if (Status s = view.Open(wide.bytes(), e.Name + "/" + kWideFile); !s) {
    findings.push_back(prefix + s.error);
    return;
  }
  fs::MappedFile files, dirs;
  std::string files_path, dirs_path;
  (void)store.DiskFilePath(e.Name, kFileRecordsFile, files_path);
  (void)store.DiskFilePath(e.Name, kDirRecordsFile, dirs_path);
  if (files.Open(files_path) != 0 || dirs.Open(dirs_path) != 0) return;  // already a finding
  if (Status s = CheckLegacyFiles(view, files.bytes(), dirs.bytes(), e, true); !s) {
    findings.push_back(prefix + kWideFile + ": " + s.error);
  }
}

}  // namespace

// True only when this call added nothing to `findings`, which may already hold those of other
// disks. Without a valid name and a folder there is nothing further to examine, so those failures
// end the check at once.
bool CheckDisk(const CatalogStore& store, const DiskEntry& e, std::vector<std::string>& findings) {
  const std::size_t before = findings.size();
  const std::string prefix = DiskPrefix(e.Name);
  // Comes first because the name is about to become part of a path.
  if (Status s = CheckDiskName(e.Name); !s) {
    findings.push_back(s.error);
    return false;
  }
  struct stat st;
  if (int err = StatPath(store.PathOf(e.Name), st)) {
    findings.push_back(prefix + (err == ENOENT ? "フォルダがありません"
                                               : "フォルダを調べられません (" + std::string(std::strerror(err)) + ")"));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    findings.push_back(prefix + "同じ名前のものがありますが、フォルダではありません");
    return false;
  }

  // The result is kept rather than acted on at once: the sizes of the record files can be checked
  // whatever the counts say, so those findings are gathered too.
  const bool counts_ok = CountsInRange(prefix, e, findings);
  long long dir_records = 0, file_records = 0;
  const bool have_dirs = RecordFileSize(store, e, kDirRecordsFile, kDirRecordSize, dir_records, findings);
  const bool have_files = RecordFileSize(store, e, kFileRecordsFile, kFileRecordSize, file_records, findings);
  // Past this point the counts are used as sizes and limits.
  if (!counts_ok) return false;
  DirRecordReader dirs;
  FileRecordReader files;
  bool dirs_open = false, files_open = false;
  if (have_dirs) {
    Status s = dirs.Open(store, e.Name, Records::AsStored);
    if (!s) findings.push_back(prefix + s.error);
    dirs_open = s.ok();
  }
  if (have_files) {
    Status s = files.Open(store, e.Name, Records::AsStored);
    if (!s) findings.push_back(prefix + s.error);
    files_open = s.ok();
  }
  // A file that could not be opened is passed as null, so the other one is still checked by
  // itself.
  CheckRecords(prefix, e, dirs_open ? &dirs : nullptr, dir_records, files_open ? &files : nullptr, file_records,
               findings);
  CheckWideFile(store, e, findings);
  return findings.size() == before;
}

// The record tests of CheckDisk for contents held in memory. The disk's name, its folder and
// wide.dat are not looked at, so a true result says nothing about them.
bool CheckDiskBytes(const DiskEntry& e, std::string_view file_bytes, std::string_view dir_bytes,
                    std::vector<std::string>& findings) {
  const std::size_t before = findings.size();
  const std::string prefix = DiskPrefix(e.Name);
  const bool counts_ok = CountsInRange(prefix, e, findings);
  const long long dir_records = CountRecords(prefix, kDirRecordsFile, dir_bytes.size(), kDirRecordSize, findings);
  const long long file_records = CountRecords(prefix, kFileRecordsFile, file_bytes.size(), kFileRecordSize, findings);
  if (!counts_ok) return false;
  DirRecordReader dirs;
  FileRecordReader files;
  (void)dirs.OpenBytes(dir_bytes);
  (void)files.OpenBytes(file_bytes);
  CheckRecords(prefix, e, &dirs, dir_records, &files, file_records, findings);
  return findings.size() == before;
}

Status CheckCatalog(const CatalogStore& store, const std::vector<std::string>& disks,
                    std::vector<std::string>& findings) {
  std::vector<DiskEntry> entries;
  // The only failure returned as a Status. Mismatches go to `findings` and the result is still Ok,
  // so a caller must look at both. An empty `disks` means the whole catalog.
  if (Status s = store.ReadDiskEntries(entries); !s) return s;

  struct stat journal {};
  // lstat sees a symbolic link as the link itself. A journal that is not a regular file gets its
  // own message because recovery refuses it, while an ordinary one can be finished or undone.
  if (::lstat(store.PathOf(kJournalFile).c_str(), &journal) == 0) {
    if (const int kind = fs::NotAFileOf(journal.st_mode)) {
      findings.push_back(std::string(kJournalFile) + ": " + fs::OpenErrorText("", kind) +
                         "。zumora repair で脇へ移してください");
    } else {
      findings.push_back(std::string("変更の途中で止まった記録があります (") + kJournalFile +
                         ")。書き込むコマンドか zumora repair で、変更を終えるか取り消してください");
    }
  }
  if (PathExists(store.PathOf(kJournalTempFile))) {
    findings.push_back(std::string("書きかけの変更記録 (") + kJournalTempFile +
                       ") が残っています。変更はまだ始まっていなかったので、次の起動か zumora repair で消えます");
  }
  if (PathExists(store.PathOf(kMaskTempFile))) {
    findings.push_back(std::string("書きかけのマスクの一時ファイル (") + kMaskTempFile +
                       ") が残っています。中断した書き換えのもので、次の書き込みか zumora repair で消えます");
  }

  // Holds every entry's name, not just the wanted ones, since the search for unknown folders below
  // relies on it.
  std::set<std::string> listed;
  for (const auto& e : entries) listed.insert(e.Name);
  const std::set<std::string> wanted(disks.begin(), disks.end());
  for (const auto& d : disks) {
    if (!listed.count(d)) findings.push_back(DiskPrefix(d) + "索引にありません");
  }

  // Each entry once; a name listed twice is a finding of its own, and a
  // second entry that differs from the first is checked as well.
  std::set<std::string> reported_twice;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DiskEntry& e = entries[i];
    if (!wanted.empty() && !wanted.count(e.Name)) continue;
    // `times` counts the name over the whole index, while `same_before` looks only at earlier
    // entries. For two equal entries and a third of the same name with other counts, the first and
    // third are checked, the second is skipped, and the repetition is reported once with the
    // number 3.
    int times = 0;
    bool same_before = false;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      if (entries[j].Name != e.Name) continue;
      ++times;
      if (j < i && entries[j] == e) same_before = true;
    }
    if (times > 1 && reported_twice.insert(e.Name).second) {
      findings.push_back(DiskPrefix(e.Name) + "索引に " + std::to_string(times) + " 回載っています");
    }
    if (!same_before) CheckDisk(store, e, findings);
  }
  if (!disks.empty()) return Status::Ok();

  // Folders the index does not know.
  std::vector<std::string> folders;
  if (DIR* dir = ::opendir(store.data_dir().c_str())) {
    while (const dirent* d = ::readdir(dir)) {
      const std::string name = d->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      // Flag 0 follows symbolic links, so a link to a folder counts as a folder. Names that cannot
      // be examined are passed over.
      if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
      folders.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order; sorting gives the findings the same order on every run.
  std::sort(folders.begin(), folders.end());
  for (const auto& name : folders) {
    if (IsTempFolderName(name)) {
      // The prefix tells a temporary folder of a registration from that of another change, and
      // only the wording depends on it.
      const bool scan = name.rfind(";new;", 0) == 0;
      findings.push_back("一時フォルダ " + Quoted(name) + " が残っています (中断した" +
                         (scan ? "登録" : "変更") + "の一時フォルダです。次の起動か zumora repair で消えます)");
      continue;
    }
    if (listed.count(name) || IsExportTempName(name)) continue;  // an export's, outside the catalog
    const std::string folder = store.PathOf(name) + "/";
    // Either record file is enough to call the folder a disk without an entry. A folder with
    // neither is passed over silently.
    if (PathExists(folder + kFileRecordsFile) || PathExists(folder + kDirRecordsFile)) {
      findings.push_back("フォルダ " + Quoted(name) +
                         " にはレコードがありますが、索引に項目がありません (消すか残すかは人が決めてください)");
    }
  }
  return Status::Ok();
}

}  // namespace vu::catalog
