/*
 * Drives one rescan as a state machine: Start leaves it Running, Step advances the walk until the
 * comparison makes it Ready, and Take acts only on Ready. What Start read (entry, records, sums)
 * is held in between and serves twice, first for the comparison and then for Take's check that no
 * other writer came by. The temporary folder follows the outcome: Cancel and the destructor remove
 * it, Fail removes it unless a journal exists, and a finished swap releases it.
 */
#include "catalog/rescan.h"

#include "catalog/disk_layout.h"
#include "catalog/file_records.h"
#include "catalog/journal.h"
#include "catalog/wide_disk.h"
#include "platform/fs/fs.h"

namespace vu::catalog {

Notice RescanChangedNotice() {
  return {"再スキャンの間にディスクが変更されたので更新しませんでした", "注意", ui::MsgIcon::Exclamation};
}

Notice LoseTitlesQuestion(int lost) {
  return {"タイトルの付いた " + std::to_string(lost) + " 個のファイルがなくなっています。\rタイトルを捨てて更新しますか？",
          "再スキャン", ui::MsgIcon::Exclamation};
}

RescanDisk::RescanDisk(const CatalogStore& store, Params params, DiskScan::Lister lister, DiskScan::SpaceQuery space)
    : store_(store), params_(std::move(params)), lister_(std::move(lister)), space_(std::move(space)) {}

RescanDisk::~RescanDisk() {
  scan_.reset();
  if (state_ != State::Taken) temp_.Remove(store_);
}

Status RescanDisk::Start() {
  {
    DiskForEdit d;
    Status s = OpenDiskForEdit(store_, params_.disk, d);
    if (s) s = WholeDisk(d, old_disk_);
    if (s) s = FolderSums(store_, params_.disk, old_sums_);
    if (!s) {
      Fail(s.error);
      return s;
    }
    old_entry_ = d.entry;
    old_wide_ = d.wide != nullptr;
    // Two characters of the root record's name, such as "d:". A disk without directory records
    // gives an empty string instead of an index past the end.
    old_drive_ = old_disk_.dirs.empty() ? std::string() : old_disk_.dirs[0].Name.substr(0, 2);
  }  // the lock goes: the walk runs without it
  if (Status s = temp_.Make(store_, params_.disk); !s) {
    Fail(s.error);
    return s;
  }
  DiskScan::Params p{params_.disk, old_entry_.Genre, params_.drive, params_.root, /*install=*/false};
  scan_ = std::make_unique<DiskScan>(store_, std::move(p), lister_, space_);
  scan_->Start();
  state_ = State::Running;
  return Status::Ok();
}

bool RescanDisk::Step() {
  if (state_ != State::Running) return false;
  if (scan_->Step()) return true;
  switch (scan_->state()) {
    case DiskScan::State::Done:
      comparison_ = CompareDisks(old_disk_, old_wide_, scan_->TakeDisk());
      state_ = State::Ready;
      break;
    case DiskScan::State::Cancelled:
      Cancel();
      break;
    default:
      Fail(scan_->error());
      break;
  }
  return false;
}

void RescanDisk::Cancel() {
  // Taken and Failed are final and keep their state. A Ready rescan can still be cancelled, which
  // drops its result.
  if (state_ == State::Taken || state_ == State::Failed) return;
  if (scan_) scan_->Cancel();
  temp_.Remove(store_);
  state_ = State::Cancelled;
}

std::optional<Notice> RescanDisk::FailureNotice() const {
  // A failure in Start comes before scan_ exists, so there is no notice then and error() is the
  // only text.
  if (state_ != State::Failed || !scan_) return std::nullopt;
  return scan_->FailureNotice();
}

std::string RescanDisk::ProgressText() const { return scan_ ? scan_->ProgressText() : std::string(); }

void RescanDisk::Fail(std::string error) {
  // A folder a journal still names is the recovery's to finish or remove.
  if (!fs::Exists(store_.PathOf(kJournalFile))) {
    temp_.Remove(store_);
  } else {
    temp_.Release();
  }
  error_ = std::move(error);
  state_ = State::Failed;
}

RescanDisk::TakeResult RescanDisk::Take(bool keep_lost) {
  if (state_ != State::Ready) return TakeResult::Failed;
  const WideDisk disk = keep_lost ? KeepLostRecords(comparison_, old_disk_, old_wide_) : comparison_.carried;
  DiskFiles files;
  // Building and writing come before the lock is taken, so other writers are kept out just for the
  // check and the swap.
  Status s = BuildDiskFiles(disk, files);
  if (s) s = WriteDiskFiles(store_, temp_.name(), files);
  if (!s) {
    Fail(s.error);
    return TakeResult::Failed;
  }
  // The sums in FolderSums' order: by name.
  std::vector<NewFileSum> sums{{kDirRecordsFile, files.dir_dat.size(), Crc32(files.dir_dat)},
                               {kFileRecordsFile, files.file_dat.size(), Crc32(files.file_dat)}};
  if (files.wide()) sums.push_back({kWideFile, files.wide_dat.size(), Crc32(files.wide_dat)});

  // Lives to the end of the function, so nothing can change the disk between the comparison with
  // Start's reading and the swap.
  CatalogLock lock;
  if (s = BeginChange(store_, lock); !s) {
    Fail(s.error);
    return TakeResult::Failed;
  }
  DiskEntry now;
  std::vector<NewFileSum> now_sums;
  // The tests run from cheap to costly and stop at the first mismatch. Sums that cannot be read
  // count as a change too.
  if (!store_.FindDiskEntry(params_.disk, now) || !(now == old_entry_) ||
      !FolderSums(store_, params_.disk, now_sums) || now_sums != old_sums_) {
    Fail(RescanChangedNotice().text);
    return TakeResult::Changed;
  }
  // Name and genre come from the entry just read; the counts and sizes come from the files just
  // built, so entry and folder agree.
  const DiskEntry entry{now.Name,        files.DirCount, files.FileCount, files.TotalBytes,
                        files.FreeBytes, now.Genre,      today_.empty() ? TodayText() : today_};
  if (s = SwapDiskFolderLocked(store_, temp_.name(), entry, sums); !s) {
    Fail(s.error);
    return TakeResult::Failed;
  }
  temp_.Release();
  state_ = State::Taken;
  return TakeResult::Taken;
}

}  // namespace vu::catalog
