// The `zumora` command: one class per subcommand over Command, found in a
// table that each subcommand's file adds itself to (REGISTER_COMMAND), so a
// new subcommand is one new file and one line in CMakeLists.txt.
//
// Commands write results to `out` and errors to `err`, both UTF-8, and return
// the exit status: 0 done, 1 the catalog failed or is damaged, 2 bad usage.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/file_records.h"
#include "catalog/record_files.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {
struct Notice;
}

namespace vu::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What a command leaves for the process's end rather than freeing it: the
// system takes back the memory and threads of a large search at once, for
// less than their freeing piece by piece costs.
using LeftAtExit = std::vector<std::shared_ptr<void>>;

struct Context {
  catalog::CatalogStore& store;
  std::ostream& out;
  std::ostream& err;
  LeftAtExit* left_at_exit = nullptr;  // null: the process goes on, and the command frees all
};

// One directory of a disk and its file records, in record order.
struct DirectoryFiles {
  catalog::DiskEntry entry;
  std::string path;  // the catalog's form: "\" for the root, "\DOS\BIN\"
  std::vector<catalog::FileRecord> files;
};

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string_view name() const = 0;
  virtual std::string_view args() const = 0;     // "DISK [PATH]", "" for none
  virtual std::string_view summary() const = 0;  // one line for --help
  virtual std::string_view details() const { return {}; }  // more for `COMMAND --help`

  // How a command meets a change that a dead writer left: a reader refuses
  // to read while one is pending; a writer first finishes or undoes it and
  // says so; `check` and `repair` see to it themselves.
  enum class Access { Read, Write, Own };
  virtual Access access() const { return Access::Read; }
  virtual int Run(const std::vector<std::string>& args, Context& ctx) = 0;

 protected:
  // "zumora: NAME: text" on the error stream; returns kExitFailure.
  int Fail(Context& ctx, std::string_view text) const;
  int Fail(Context& ctx, const catalog::Status& s) const { return Fail(ctx, s.error); }
  // Wrong arguments: the message and the usage line; returns kExitUsage.
  int Usage(Context& ctx, std::string_view text) const;
  // The index entry of a disk, or an error already reported. With
  // Records::Whole its counts and bytes are the disk's true ones
  // (ReadDiskTotals); AsStored keeps the index's own values.
  bool LoadDisk(Context& ctx, std::string_view disk, catalog::DiskEntry& entry, int& status,
                catalog::Records which = catalog::Records::Whole) const;
  // The entry and the disk's dir.dat, which must hold the DirCount + 1
  // records the entry promises; or an error already reported.
  bool LoadDirs(Context& ctx, std::string_view disk, catalog::DiskEntry& entry, catalog::DirRecordReader& dirs,
                int& status) const;
  // The number of the directory at `path` on the disk, in the catalog's form
  // ("\DOS\BIN") or with "/" ("DOS/BIN/"), "\" or "" for the root; or an
  // error already reported.
  bool FindDir(Context& ctx, std::string_view disk, const catalog::DiskEntry& entry,
               const catalog::DirRecordReader& dirs, std::string_view path, int& dir_no, int& status) const;
  // LoadDirs and FindDir together, for a command that needs only the number.
  bool FindDir(Context& ctx, std::string_view disk, std::string_view path, int& dir_no, int& status) const;
  // The disk opened for an edit under the writers' lock, so it is read and
  // checked once, and the number of its directory at `path`; or an error
  // already reported.
  bool OpenForEdit(Context& ctx, std::string_view disk, std::string_view path, catalog::DiskForEdit& d, int& dir_no,
                   int& status) const;
  // The directory `path` of a disk, given as the catalog writes it
  // ("\DOS\BIN") or with "/" and without the leading or trailing separator
  // ("DOS/BIN"), "" or "\" for the root, with its file records; or an error
  // already reported (among them a path the disk does not have).
  bool LoadDirectory(Context& ctx, std::string_view disk, std::string_view path, DirectoryFiles& out,
                     int& status) const;
  // The drive ("d:") and the folder walked as the disk's root for WHERE, a
  // drive letter with a colon or any folder (catalogued as the root of a
  // disk of its drive); or an error already reported.
  bool ResolveWhere(Context& ctx, const std::string& where, std::string& drive, std::string& root, int& status) const;
  // Keeps only the files the disk browser shows under the display masks of
  // kankyo.dat; or an error already reported (a mask file that cannot be used).
  bool ApplyBrowserMasks(Context& ctx, DirectoryFiles& dir, int& status) const;
};

// Ctrl-C and SIGTERM, caught while it lives, so a long walk can stop
// between two steps and leave nothing behind.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  bool fired() const;

 private:
  void (*old_int_)(int);
  void (*old_term_)(int);
};

using CommandFactory = std::unique_ptr<Command> (*)();

// Adds a command to the table; `rank` orders the help text.
void RegisterCommand(int rank, CommandFactory factory);

template <class T>
struct CommandRegistration {
  explicit CommandRegistration(int rank) {
    RegisterCommand(rank, [] { return std::unique_ptr<Command>(std::make_unique<T>()); });
  }
};

#define REGISTER_COMMAND(Class, rank) \
  static const ::vu::cli::CommandRegistration<Class> kRegistration##Class(rank)

// The words after a command: operands, "--" (every word after it is an
// operand), and options (words starting with "-"), which `option(i)` takes,
// moving `i` past a value it reads, or refuses (false). The usage error, or
// "" when the words are good.
std::string ParseOptions(const std::vector<std::string>& args, std::vector<std::string>& operands,
                         const std::function<bool(std::size_t& i)>& option);

// Text from a catalog made safe for a terminal: control characters (C0, DEL,
// C1) and bytes that are not UTF-8 are shown as \xNN, so a damaged or foreign
// catalog cannot send escape sequences or break the columns of the output.
std::string Shown(std::string_view text);

// A message box's title and text on the terminal: "title: text", its lines
// (CR in the box) one a line, each made safe by Shown.
std::string NoticeText(const catalog::Notice& n);

// Each line of `text` (lines end at CR or LF) on `os` after `prefix`, made
// safe by Shown.
void PrintLines(std::ostream& os, std::string_view prefix, std::string_view text);

// The findings of a check, one a line, then their count; kExitOk when there
// are none.
int PrintFindings(std::ostream& out, const std::vector<std::string>& findings);

// The whole command line after the program name: [-C DATADIR] COMMAND ARGS.
// `left_at_exit`, from a caller that ends the process next, is where the
// command may leave what it would free.
int RunZumora(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              LeftAtExit* left_at_exit = nullptr);

}  // namespace vu::cli
