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
#include "catalog/disk_scan.h"
#include "catalog/log_pieces.h"
#include "catalog/log_reader.h"
#include "catalog/record_files.h"
#include "catalog/status.h"
#include "catalog/temp_folder.h"

#include <cstdint>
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
  // The items of the next piece of the log, read side by side with others
  // (log_pieces.h); nothing once the import has stopped. Where the import
  // stops inside them, the place in the log of the delimiter of the item
  // that stopped it; otherwise -1.
  std::uint64_t Take(const LogItems& items);
  // After a stop inside a piece: the lines read, as reading the log in
  // blocks up to the stop would have counted them.
  void SetLinesRead(std::uint64_t lines) { lines_read_ = lines; }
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
  bool FileLines(const LogRunCounts& counts) override;
  void FinishLibrary();
  void Skip(std::string reason);
  void Stop(std::string error);
  void Discard();

  const CatalogStore& store_;
  Options options_;
  LogReader reader_;
  LogImportReport report_;
  std::uint64_t lines_read_ = static_cast<std::uint64_t>(-1);  // SetLinesRead

  bool open_ = false;      // LibraryOpen
  bool skipping_ = false;  // the open library is skipped whole
  std::string name_;
  int files_ = 0;            // LibraryFiles
  std::uint64_t bytes_ = 0;  // LibraryBytes
  TempFolder temp_;
  bool have_temp_ = false;  // temp_ holds the open library's records
  RecordWriter writer_;
  IndexNames index_;  // the index's names, with the disks made (or, in a dry run, that would be)
};

// Reads the log at `path` through `import` and finishes it: a log of two
// pieces or more in pieces side by side, a shorter one in blocks. The log
// must be a regular file (a pipe or a device is refused without waiting on
// it). A log that cannot be read is returned (NotFound, Io) and stops the
// import; the disks made before stay.
Status ImportLogFile(const std::string& path, LogImport& import, const LogPieceOptions& pieces = {});

// The report for the box at the end: lines, libraries, disks and files,
// the file lines left out, each library skipped and why, and the failure
// that stopped the import.
std::string LogImportReportText(const LogImportReport& report);

}  // namespace vu::catalog
