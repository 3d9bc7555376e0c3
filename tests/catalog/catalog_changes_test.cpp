// Every change of several steps, cut short after each single step: by a
// failing operation, and by the process ending (a forked child that exits
// right after operation N). After the recovery the catalog must equal the
// state before the change or the state after it, and a second recovery
// must change nothing. Also: a real SIGKILL at random moments of a rename
// loop, refused journals, concurrent writers and a read-only catalog.
#include "catalog/catalog_changes.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "browse/file_titles.h"
#include "catalog/disk_edit.h"
#include "catalog/disk_exchange.h"
#include "catalog/file_records.h"
#include "catalog/rescan.h"
#include "catalog/disk_layout.h"
#include "catalog/disk_scan.h"
#include "catalog/store_ops.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/catalog/killed_child.h"

namespace vu::catalog {
namespace {

namespace sfs = std::filesystem;
using namespace fixture;
using State = std::map<std::string, std::string>;

// A change as a person makes it; true when it reported success.
struct Change {
  const char* name;
  std::function<bool(const CatalogStore&, const sfs::path& disk)> run;
};

bool Register(const CatalogStore& store, const sfs::path& disk) {
  DiskScan scan(store, {"NEW", "FD", "a:", disk.string()}, {}, [] {
    return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1457664, 1000});
  });
  scan.set_today("2024/01/02");
  while (scan.Step()) {
  }
  return scan.state() == DiskScan::State::Done;
}

bool Import(const CatalogStore& store, const sfs::path& disk) {
  const sfs::path folder = disk.parent_path() / "exported";
  WriteExportedSample(folder, "IMPORTED");
  return !ImportDisk(store, folder.string(), {});
}

DiskEntry EmptyDiskWithOneFile() {
  return {"EMPTY", 0, 1, 0, 0, "CD", "1998/01/01"};
}

bool RegisterWide(const CatalogStore& store, const sfs::path& disk) {
  WriteBytes(disk / "ß.txt", "wide");
  return Register(store, disk);
}

// A wide disk beside the sample: a 3 GiB file and a name the code page
// lacks, in the root and in SUB.
void WriteSmallWideDisk(const sfs::path& data) {
  WideDisk w;
  w.dirs = {MakeDirRecord("d:", 2, 0), MakeDirRecord("SUB", 3, 0)};
  w.files = {MakeFileRecord("ß.txt", "97/05/12", 0, 3LL << 30), MakeFileRecord("ǅ.txt", "97/05/12", 0, 5),
             MakeFileRecord("x.txt", "97/05/12", 1, 7)};
  w.TotalBytes = 500LL << 30;
  w.FreeBytes = 1LL << 30;
  DiskFiles f;
  ASSERT_TRUE(BuildDiskFiles(w, f));
  WriteBytes(data / "WIDE" / "file.dat", f.file_dat);
  WriteBytes(data / "WIDE" / "dir.dat", f.dir_dat);
  WriteBytes(data / "WIDE" / "wide.dat", f.wide_dat);
  WriteBytes(data / "filebase.dat", ReadBytes(data / "filebase.dat") +
                                        IndexEntryBytes("WIDE", f.DirCount, f.FileCount, f.TotalBytes, f.FreeBytes,
                                                        "HDD", "2026/12/21"));
}

// The small wide disk as an export leaves it, named WIDECOPY, written
// without the seam; then the import.
bool ImportWide(const CatalogStore& store, const sfs::path& disk) {
  const sfs::path from = sfs::path(store.data_dir()) / "WIDE";
  const sfs::path folder = disk.parent_path() / "exported-wide";
  DiskEntry entry;
  if (!store.FindDiskEntry("WIDE", entry)) return false;
  entry.Name = "WIDECOPY";
  std::string base;
  if (!FormatDiskEntry(entry, base)) return false;
  WriteBytes(folder / "base.dat", base);
  for (const char* f : {"file.dat", "dir.dat", "wide.dat"}) WriteBytes(folder / f, ReadBytes(from / f));
  return !ImportDisk(store, folder.string(), {});
}

// Disk `name` scanned again from `disk`, its changes taken.
bool Rescan(const CatalogStore& store, const sfs::path& disk, const char* name, bool keep_lost) {
  RescanDisk rescan(store, {name, "a:", disk.string()}, {}, [] {
    return std::optional<std::pair<std::uint64_t, std::uint64_t>>({1457664, 2000});
  });
  rescan.set_today("2024/01/03");
  if (!rescan.Start()) return false;
  while (rescan.Step()) {
  }
  return rescan.state() == RescanDisk::State::Ready && rescan.Take(keep_lost) == RescanDisk::TakeResult::Taken;
}

const Change kChanges[] = {
    // The sample disk's titled file is gone from the folder scanned.
    {"rescan", [](const CatalogStore& s, const sfs::path& d) { return Rescan(s, d, kDiskNameUtf8, false); }},
    {"rescan keeping lost titles",
     [](const CatalogStore& s, const sfs::path& d) { return Rescan(s, d, kDiskNameUtf8, true); }},
    {"rescan of a wide disk that fits now", [](const CatalogStore& s, const sfs::path& d) { return Rescan(s, d, "WIDE", true); }},
    {"rescan that makes a disk wide",
     [](const CatalogStore& s, const sfs::path& d) {
       WriteBytes(d / "ß.txt", "wide");
       return Rescan(s, d, kDiskNameUtf8, false);
     }},
    {"import wide", ImportWide},
    {"register", Register},
    {"register wide", RegisterWide},
    {"wide add file",
     [](const CatalogStore& s, const sfs::path&) {
       FileRecordEdit e;
       return bool(AddFileRecord(s, "WIDE", 0, "Főtanúsítvány.crt", e));
     }},
    {"wide delete file",
     [](const CatalogStore& s, const sfs::path&) {
       FileRecordEdit e;
       return bool(DeleteFileRecord(s, "WIDE", 0, "ß.txt", e));
     }},
    {"wide title",
     [](const CatalogStore& s, const sfs::path&) {
       browse::TitleEdit e;
       return bool(browse::SetTitle(s, "WIDE", 1, "x.txt", "Főtanúsítvány", e));
     }},
    {"title that makes a disk wide",
     [](const CatalogStore& s, const sfs::path&) {
       browse::TitleEdit e;
       return bool(browse::SetTitle(s, kDiskNameUtf8, 0, "README.TXT", "Főtanúsítvány", e));
     }},
    {"import", Import},
    {"rename", [](const CatalogStore& s, const sfs::path&) { return RenameDisk(s, kDiskNameUtf8, "RENAMED").changed(); }},
    {"delete", [](const CatalogStore& s, const sfs::path&) { return DeleteDisk(s, kDiskNameUtf8).changed(); }},
    {"delete all", [](const CatalogStore& s, const sfs::path&) { return DeleteAllDisks(s).changed(); }},
    {"replace files",
     [](const CatalogStore& s, const sfs::path&) {
       return bool(ReplaceDiskFiles(s, EmptyDiskWithOneFile(),
                                    {{"file.dat", {FileRecordBytes("NEW.TXT", 7, "", 0, "        ", 0, 0)}},
                                     {"dir.dat", {DirRecordBytes("q:", 2, 1, 0)}}}));
     }},
    {"add file",
     [](const CatalogStore& s, const sfs::path&) {
       FileRecordEdit e;
       return bool(AddFileRecord(s, kDiskNameUtf8, 1, "NEW.TXT", e));
     }},
    {"delete file",
     [](const CatalogStore& s, const sfs::path&) {
       FileRecordEdit e;
       return bool(DeleteFileRecord(s, kDiskNameUtf8, 0, "README.TXT", e));
     }},
    {"title",
     [](const CatalogStore& s, const sfs::path&) {
       browse::TitleEdit e;
       return bool(browse::SetTitle(s, kDiskNameUtf8, 0, "README.TXT", "説明", e));
     }},
};

class CrashAtEveryStep : public ::testing::TestWithParam<Change> {
 protected:
  void SetUp() override {
    data_ = tmp_.path() / "data";
    disk_ = tmp_.path() / "disk";
    WriteBytes(disk_ / "A" / "a.txt", "a");
    WriteBytes(disk_ / "b.txt", "bb");
    Reset();
    before_ = Snapshot(data_);
    EXPECT_TRUE(GetParam().run(store_, disk_));
    after_ = Snapshot(data_);
    EXPECT_NE(before_, after_);
  }

  void Reset() {
    sfs::remove_all(data_);
    WriteSampleDisk(data_);
    WriteSmallWideDisk(data_);
    WriteBytes(data_ / "kankyo.dat", "");
    WriteBytes(data_ / "kankyo5.dat", "");
  }

  // A state without the named files and without temporary folders.
  static State Without(State s, std::initializer_list<const char*> files) {
    for (const char* f : files) s.erase(f);
    std::erase_if(s, [](const auto& kv) { return kv.first[0] == ';'; });
    return s;
  }

  // After a cut: recover, then the catalog is whole, and stays as it is.
  void ExpectWholeAfterRecovery(RecoveryReport& report) {
    ASSERT_TRUE(RecoverCatalog(store_, report));
    const State now = Snapshot(data_);
    EXPECT_TRUE(now == before_ || now == after_);
    RecoveryReport again;
    ASSERT_TRUE(RecoverCatalog(store_, again));
    EXPECT_EQ(again.kind, RecoveryReport::Kind::Nothing);
    EXPECT_TRUE(again.removed_temps.empty());
    EXPECT_EQ(Snapshot(data_), now);
  }

  TempDir tmp_;
  sfs::path data_, disk_;
  CatalogStore store_{(tmp_.path() / "data").string()};
  State before_, after_;
};

TEST_P(CrashAtEveryStep, TheProcessEndsAfterEachOperation) {
  bool saw_before = false, saw_after = false;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    Reset();
    const int code = ExitCodeKilledAt(n, [&] { return GetParam().run(store_, disk_); });
    ASSERT_NE(code, -1);
    if (code != ops::kFaultExitCode) {
      EXPECT_EQ(code, 0);  // the change ran to its end
      EXPECT_EQ(Snapshot(data_), after_);
      break;
    }
    RecoveryReport report;
    ExpectWholeAfterRecovery(report);
    const State now = Snapshot(data_);
    saw_before = saw_before || now == before_;
    saw_after = saw_after || now == after_;
    ASSERT_LT(n, 200);
  }
  // Cut early, the change is gone; cut late, it is finished.
  EXPECT_TRUE(saw_before);
  EXPECT_TRUE(saw_after);
}

TEST_P(CrashAtEveryStep, EachOperationFailsFromSomeStepOn) {
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    Reset();
    ops::SetFaultPlan({n, ops::FaultPlan::Mode::Fail});
    const bool ok = GetParam().run(store_, disk_);
    const bool fired = ops::FaultFired();
    ops::ClearFaultPlan();
    if (!fired) {
      EXPECT_TRUE(ok);
      break;
    }
    State left = Snapshot(data_);
    // A change that says it happened has happened (a journal the failing
    // disk would not let go is harmless: running it again changes nothing).
    // One that says it failed left the catalog as it was, but for what the
    // next recovery removes, unless its journal is still there to finish it.
    if (ok) {
      EXPECT_EQ(Without(left, {kJournalFile}), after_);
    }
    if (!ok && !left.count(kJournalFile)) {
      EXPECT_EQ(Without(left, {kJournalTempFile, kIndexTempFile}), before_);
    }
    RecoveryReport report;
    ExpectWholeAfterRecovery(report);
    if (!ok && Snapshot(data_) == after_) {
      EXPECT_EQ(report.kind, RecoveryReport::Kind::Finished);
    }
    ASSERT_LT(n, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, CrashAtEveryStep, ::testing::ValuesIn(kChanges),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n) {
                             if (c == ' ') c = '_';
                           }
                           return n;
                         });

Journal RenameJournal(const std::string& from, const std::string& to) {
  Journal j;
  j.op = Journal::Op::Rename;
  j.disk = from;
  j.new_name = to;
  return j;
}

class Journals : public ::testing::Test {
 protected:
  void SetUp() override { WriteSampleDisk(tmp_.path()); }
  TempDir tmp_;
  CatalogStore store_{tmp_.str()};
};

TEST_F(Journals, ARefusedJournalChangesNothingAndStopsWritersUntilRepair) {
  const std::string damaged[] = {
      "catalog-journal 1\nop rename\ndisk EMPTY\nnew X\nsum 00000000\n",              // wrong sum
      "catalog-journal 7\nop rename\n",                                                 // unknown version
      EncodeJournal(RenameJournal("EMPTY", "X")).substr(0, 30),  // cut short
  };
  std::string hostile = EncodeJournal(RenameJournal("EMPTY", "X"));
  hostile.replace(hostile.find("new X"), 5, "new ..");  // a sum made for the hostile text below
  hostile = hostile.substr(0, hostile.find("sum "));
  char sum[24];
  std::snprintf(sum, sizeof sum, "sum %08x\n", static_cast<unsigned>(Crc32(hostile)));
  hostile += sum;
  for (const std::string& bytes : {damaged[0], damaged[1], damaged[2], hostile}) {
    SCOPED_TRACE(bytes);
    sfs::remove(tmp_.path() / kJournalDamagedFile);
    WriteBytes(tmp_.path() / kJournalFile, bytes);
    const State before = Snapshot(tmp_.path());
    RecoveryReport report;
    ASSERT_TRUE(RecoverCatalog(store_, report));
    EXPECT_EQ(report.kind, RecoveryReport::Kind::Refused);
    EXPECT_NE(RecoveryMessage(report).find("zumora repair"), std::string::npos);
    EXPECT_EQ(Snapshot(tmp_.path()), before);
    EditOutcome r = RenameDisk(store_, "EMPTY", "OTHER");
    EXPECT_EQ(r.kind, EditOutcome::Kind::Failed);
    EXPECT_EQ(Snapshot(tmp_.path()), before);
    EXPECT_TRUE(RecoveryPending(store_));

    RepairReport repair;
    ASSERT_TRUE(RepairCatalog(store_, /*drop_missing=*/false, repair));
    EXPECT_TRUE(repair.moved_aside);
    EXPECT_EQ(ReadBytes(tmp_.path() / kJournalDamagedFile), bytes);
    EXPECT_FALSE(sfs::exists(tmp_.path() / kJournalFile));
    EXPECT_TRUE(sfs::is_directory(tmp_.path() / "EMPTY"));
    EXPECT_FALSE(sfs::exists(tmp_.path() / ".."  / "X"));
  }
}

// A journal that decodes but whose change cannot be made, and anything but
// a file under the journal's name, stop writers with a message naming
// zumora repair; repair moves each aside, never over an earlier one, and
// the catalog takes changes again.
TEST_F(Journals, RepairMovesAsideAJournalItCannotUseAndTheCatalogWorksAgain) {
  Journal past_the_end;
  past_the_end.op = Journal::Op::Patch;
  past_the_end.disk = kDiskNameUtf8;
  past_the_end.patches = {{"file.dat", 1 << 20, "NEW", "OLD"}};  // file.dat is a few records long
  const struct {
    const char* what;
    std::function<void(const sfs::path&)> put;
    const char* moved;
  } cases[] = {
      {"a patch past the end", [&](const sfs::path& p) { WriteBytes(p, EncodeJournal(past_the_end)); },
       "catalog;journal.damaged"},
      {"a folder", [](const sfs::path& p) { WriteBytes(p / "inside", "x"); }, "catalog;journal-2.damaged"},
      {"a FIFO", [](const sfs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "catalog;journal-3.damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.put(tmp_.path() / kJournalFile);
    RecoveryReport report;
    ASSERT_TRUE(RecoverCatalog(store_, report));
    EXPECT_EQ(report.kind, RecoveryReport::Kind::Refused);
    const std::string message = RecoveryMessage(report);
    EXPECT_NE(message.find("zumora repair"), std::string::npos) << message;
    CatalogLock lock;
    Status begin = BeginChange(store_, lock);
    EXPECT_EQ(begin.kind, StoreError::Damaged);
    EXPECT_NE(begin.error.find("zumora repair"), std::string::npos) << begin.error;
    EXPECT_NE(begin.error.find(kJournalFile), std::string::npos) << begin.error;
    lock.Release();

    RepairReport repair;
    ASSERT_TRUE(RepairCatalog(store_, /*drop_missing=*/false, repair));
    EXPECT_TRUE(repair.moved_aside);
    EXPECT_EQ(repair.moved_to, c.moved);
    EXPECT_NE(repair.why, "");
    EXPECT_TRUE(sfs::exists(sfs::symlink_status(tmp_.path() / c.moved)));
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(tmp_.path() / kJournalFile)));
    EXPECT_TRUE(BeginChange(store_, lock));
    lock.Release();
  }
  EXPECT_EQ(ReadBytes(tmp_.path() / "catalog;journal.damaged"), EncodeJournal(past_the_end));
  EXPECT_EQ(ReadBytes(tmp_.path() / "catalog;journal-2.damaged" / "inside"), "x");
}

// A full disk is no fault of the journal: recovery and repair leave it in
// place, and once there is room the change is finished.
TEST_F(Journals, AFullDiskLeavesTheJournalForLater) {
  WriteBytes(tmp_.path() / kJournalFile, EncodeJournal(RenameJournal("EMPTY", "NEWNAME")));
  for (int err : {ENOSPC, EDQUOT}) {
    SCOPED_TRACE(err);
    ops::SetFaultPlan({0, ops::FaultPlan::Mode::Fail, err});
    RecoveryReport report;
    EXPECT_FALSE(RecoverCatalog(store_, report));
    RepairReport repair;
    EXPECT_FALSE(RepairCatalog(store_, /*drop_missing=*/false, repair));
    ops::ClearFaultPlan();
    EXPECT_FALSE(repair.moved_aside);
    EXPECT_TRUE(sfs::exists(tmp_.path() / kJournalFile));
    EXPECT_FALSE(sfs::exists(tmp_.path() / kJournalDamagedFile));
  }
  RecoveryReport report;
  ASSERT_TRUE(RecoverCatalog(store_, report));
  EXPECT_EQ(report.kind, RecoveryReport::Kind::Finished);
  EXPECT_TRUE(sfs::is_directory(tmp_.path() / "NEWNAME"));
  EXPECT_FALSE(sfs::exists(tmp_.path() / kJournalFile));
}

TEST_F(Journals, RecoveryFinishesAnInterruptedRenameAndSaysWhich) {
  WriteBytes(tmp_.path() / kJournalFile, EncodeJournal(RenameJournal("EMPTY", "NEWNAME")));
  sfs::rename(tmp_.path() / "EMPTY", tmp_.path() / "NEWNAME");  // the folder went, the index did not
  EXPECT_TRUE(RecoveryPending(store_));
  RecoveryReport report;
  ASSERT_TRUE(RecoverCatalog(store_, report));
  EXPECT_EQ(report.kind, RecoveryReport::Kind::Finished);
  EXPECT_EQ(RecoveryMessage(report), "途中で止まった「EMPTY」から「NEWNAME」へのディスク名変更を最後まで行いました。");
  DiskEntry e;
  EXPECT_TRUE(store_.FindDiskEntry("NEWNAME", e));
  EXPECT_FALSE(RecoveryPending(store_));
}

TEST_F(Journals, AFolderOfAKilledScanGoesButAFolderWithoutEntryStays) {
  sfs::create_directory(tmp_.path() / ";new;999-0;LOST");
  WriteBytes(tmp_.path() / ";new;999-0;LOST" / "file.dat", "x");
  WriteBytes(tmp_.path() / "OLDLAYOUT" / "file.dat", "x");  // a disk whose entry a person removed
  WriteBytes(tmp_.path() / kJournalTempFile, "half");        // never renamed into place
  RecoveryReport report;
  ASSERT_TRUE(RecoverCatalog(store_, report));
  EXPECT_EQ(report.kind, RecoveryReport::Kind::Nothing);
  EXPECT_EQ(report.removed_temps, std::vector<std::string>{"LOST"});
  EXPECT_EQ(RecoveryMessage(report), "中断された「LOST」の登録の途中のデータを削除しました。");
  EXPECT_FALSE(sfs::exists(tmp_.path() / ";new;999-0;LOST"));
  EXPECT_FALSE(sfs::exists(tmp_.path() / kJournalTempFile));
  EXPECT_TRUE(sfs::exists(tmp_.path() / "OLDLAYOUT" / "file.dat"));
  // The old-layout folder still takes its name.
  EXPECT_EQ(CheckDiskFolderFree(store_, "OLDLAYOUT"), FolderResult::Exists);
}

TEST_F(Journals, AScanRunningElsewhereKeepsItsFolderAndASecondWriterWaitsThenGivesUp) {
  TempFolder running;
  ASSERT_TRUE(running.Make(store_, "BUSY"));
  RecoveryReport report;
  ASSERT_TRUE(RecoverCatalog(store_, report));
  EXPECT_TRUE(sfs::is_directory(tmp_.path() / running.name()));  // held: not a leftover

  CatalogLock other;
  ASSERT_TRUE(other.Acquire(store_));
  const auto start = std::chrono::steady_clock::now();
  Status s = RenameDiskFolder(store_, "EMPTY", "LATER");
  EXPECT_EQ(s.kind, StoreError::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLockWaitMs - 100));
  other.Release();
  EXPECT_TRUE(RenameDiskFolder(store_, "EMPTY", "LATER"));
  running.Remove(store_);
}

TEST_F(Journals, AReadOnlyCatalogReadsAndRefusesToWrite) {
  WriteBytes(tmp_.path() / kJournalFile, EncodeJournal(RenameJournal("EMPTY", "NEWNAME")));
  const State before = Snapshot(tmp_.path());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A read-only bind mount in a mount namespace of the child's own.
    const std::string dir = tmp_.str();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      _exit(77);
    }
    std::vector<DiskEntry> entries;
    if (!store_.ReadDiskEntries(entries) || entries.size() != 2) _exit(1);
    RecoveryReport report;
    if (RecoverCatalog(store_, report).kind != StoreError::ReadOnly) _exit(2);
    if (RenameDiskFolder(store_, "EMPTY", "X").kind != StoreError::ReadOnly) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Snapshot(tmp_.path()), before);
}

// A real kill: a child renames one disk back and forth over a catalog of a
// few thousand disks and is killed with SIGKILL at random moments.
TEST(KillLoop, RenamesKilledAtRandomMomentsLeaveAWholeCatalog) {
  TempDir tmp;
  CatalogStore store(tmp.str());
  std::string index;
  constexpr int kDisks = 3000;
  for (int i = 0; i < kDisks; ++i) {
    const std::string name = "DISK" + std::to_string(i);
    index += IndexEntryBytes(name, 0, 0, 0, 0, "FD", "2024/01/02");
    sfs::create_directory(tmp.path() / name);
    WriteBytes(tmp.path() / name / "dir.dat", DirRecordBytes("a:", 2, 0, 0));
    WriteBytes(tmp.path() / name / "file.dat", "");
  }
  WriteBytes(tmp.path() / "filebase.dat", index);
  std::mt19937 random(12345);
  int cut = 0;
  for (int round = 0; round < 25; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int k = 0;; ++k) {
        (void)RenameDisk(store, k % 2 ? "MOVED" : "DISK0", k % 2 ? "DISK0" : "MOVED");
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    RecoveryReport report;
    ASSERT_TRUE(RecoverCatalog(store, report));
    if (report.kind != RecoveryReport::Kind::Nothing) ++cut;
    std::vector<DiskEntry> entries;
    ASSERT_TRUE(store.ReadDiskEntries(entries));
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kDisks));
    int folders = 0;
    for (const auto& e : sfs::directory_iterator(tmp.path())) folders += e.is_directory();
    EXPECT_EQ(folders, kDisks);
    for (const auto& e : entries) ASSERT_TRUE(sfs::is_directory(tmp.path() / e.Name)) << e.Name;
  }
  EXPECT_GT(cut, 0) << "no kill fell inside a change";
}

}  // namespace
}  // namespace vu::catalog
