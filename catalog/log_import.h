// LogImport: every library listing of a Nifty log becomes a catalogued disk
// of the genre "Niftyライブラリ", named after the forum and the library
// ("FORUM(LIB 3)"), its listed files in the root directory "Nif:".
//
// The log is fed in blocks (log_reader.h). Each library is recorded into a
// temporary folder and becomes a disk through InstallDisk when the next
// listing starts or the log ends, so a crash leaves every library either
// catalogued whole or not at all. A library whose name is invalid or taken,
// or whose listing holds more file lines than a disk can, is skipped whole
// and named in the report with why; the others go on. A failed write (a
// full disk) stops the import; the disks already made stay.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/log_reader.h"
#include "catalog/record_files.h"
#include "catalog/status.h"
#include "catalog/temp_folder.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

inline constexpr const char* kLogGenre = "Niftyライブラリ";
inline constexpr const char* kLogRootName = "Nif:";

struct LogImportReport {
  struct Disk {
    std::string name;
    int files = 0;
    std::int32_t bytes = 0;
  };
  struct Skipped {
    std::string name;
    std::string reason;
  };

  std::uint64_t lines = 0;      // lines of the log read
  int libraries = 0;            // listings found
  std::vector<Disk> disks;      // disks made, in log order
  std::uint64_t files = 0;      // file records written into them
  std::uint64_t cut_lines = 0;  // file lines with blank name columns, not recorded
  std::vector<Skipped> skipped; // libraries skipped whole
  bool stopped = false;         // a failure stopped the import
  std::string stop_error;

  // Every library found became a disk.
  bool complete() const { return !stopped && skipped.empty(); }
};

struct LogImportOptions {
  bool dry_run = false;  // check and count everything, write nothing
  std::string today;     // the disks' date; today when empty
};

class LogImport : private LogSink {
 public:
  using Options = LogImportOptions;

  explicit LogImport(const CatalogStore& store, Options options = {});
  ~LogImport() override;  // a library not finished is taken away
  LogImport(const LogImport&) = delete;
  LogImport& operator=(const LogImport&) = delete;

  // The next block of the log; nothing once the import has stopped.
  void Feed(std::string_view block);
  // The log is over: its last library is finished.
  void Finish();
  // Reading the log failed: the library being recorded is taken away and
  // the import stops with `error`.
  void Fail(std::string error);

  bool stopped() const { return report_.stopped; }
  const LogImportReport& report() const { return report_; }

 private:
  void StartLibrary(const std::string& name) override;
  void FileLine(const LogFileLine& line) override;
  void FinishLibrary();
  void Skip(std::string reason);
  void Stop(std::string error);
  void Discard();

  const CatalogStore& store_;
  Options options_;
  LogReader reader_;
  LogImportReport report_;

  bool open_ = false;      // LibraryOpen
  bool skipping_ = false;  // the open library is skipped whole
  std::string name_;
  int files_ = 0;            // LibraryFiles
  std::uint64_t bytes_ = 0;  // LibraryBytes
  TempFolder temp_;
  bool have_temp_ = false;  // temp_ holds the open library's records
  RecordWriter writer_;
  std::set<std::string> dry_made_;  // names a dry run would have taken
};

// Reads the log at `path` through `import` in blocks and finishes it. The
// log must be a regular file (a pipe or a device is refused without
// waiting on it). A log that cannot be read is returned (NotFound, Io) and
// stops the import; the disks made before stay.
Status ImportLogFile(const std::string& path, LogImport& import);

// The report for the box at the end: lines, libraries, disks and files,
// the file lines left out, each library skipped and why, and the failure
// that stopped the import.
std::string LogImportReportText(const LogImportReport& report);

}  // namespace vu::catalog
