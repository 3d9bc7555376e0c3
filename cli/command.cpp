/*
 * Runs one zumora command line and holds the helpers the commands share. RunZumora reads the
 * global options, picks the command by name from the table RegisterCommand fills, settles a change
 * left half done and only then calls Run. The loading helpers of Command build on each other, from
 * the index entry to the folder records, a folder number and its files. Those returning bool print
 * their own error and set status before they return false, so a caller just passes status on and
 * leaves the outputs alone.
 */
#include "cli/command.h"

#include "browse/pattern_list.h"
#include "catalog/catalog_changes.h"
#include "catalog/disk_scan.h"
#include "platform/drives/drives.h"
#include "platform/fs/fs.h"
#include "platform/text/terminal_text.h"
#include "platform/text/version.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>

namespace vu::cli {
namespace {

// Written by the signal handler, hence the one integer type that C++ lets a handler set portably.
// It is a single flag for the whole process, shared by every InterruptWatch.
volatile std::sig_atomic_t g_interrupted = 0;

// Does nothing but set the flag, since little else is allowed inside a signal handler; the work
// under way has to poll fired() and stop by itself.
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

struct Entry {
  int rank;
  CommandFactory factory;
};

// A local static is built on first use, so registrations that run before main find a constructed
// table whichever source file is initialised first.
std::vector<Entry>& Table() {
  static std::vector<Entry> table;
  return table;
}

// Sorts a copy by rank, which fixes the order in the help. The sort is stable, so commands of
// equal rank stay in the order they registered. Every call makes new Command objects, owned by the
// caller.
std::vector<std::unique_ptr<Command>> AllCommands() {
  std::vector<Entry> table = Table();
  std::stable_sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
  std::vector<std::unique_ptr<Command>> out;
  for (const auto& e : table) out.push_back(e.factory());
  return out;
}

void PrintHelp(std::ostream& out) {
  out << "使い方: zumora [-C DATADIR] COMMAND [ARGS]\n"
         "ディスクカタログ (filebase.dat と各ディスクの file.dat, dir.dat) を読みます。\n"
         "\n"
         "  -C DATADIR   カタログのあるフォルダ (省略時は作業フォルダ)\n"
         "  -h, --help   この説明\n"
         "  --version    版数\n"
         "\n"
         "COMMAND:\n";
  for (const auto& c : AllCommands()) {
    std::string head = std::string(c->name());
    if (!c->args().empty()) head += " " + std::string(c->args());
    out << "  " << head;
    // Pads to 16 columns, and two more blanks always follow. "check [DISK...]" has 15 characters
    // and gets one blank here; "add-file DISK PATH NAME" has 23 and gets none, so its summary
    // simply starts further right.
    for (std::size_t w = head.size(); w < 16; ++w) out << ' ';
    out << "  " << c->summary() << "\n";
  }
  out << "\n"
         "結果は標準出力に UTF-8 で、エラーは標準エラーに出ます。\n"
         "終了コード: 0 成功、1 カタログの読み込み失敗や破損、2 使い方の誤り。\n"
         "各コマンドの説明: zumora COMMAND --help\n";
}

// Decides whether Run may start: kExitOk lets it, any other value becomes the exit code. Own
// commands look at the journal themselves, Read commands are stopped while a recovery is waiting
// because they must not write, and Write commands fall out of the switch to recover first.
int MeetPendingChange(const Command& c, Context& ctx) {
  switch (c.access()) {
    case Command::Access::Own:
      return kExitOk;
    case Command::Access::Read:
      if (!catalog::RecoveryPending(ctx.store)) return kExitOk;
      ctx.err << "zumora: " << c.name() << ": 変更の途中で止まった記録 (" << catalog::kJournalFile
              << ") があります。書き込むコマンドか zumora repair で直してから読んでください\n";
      return kExitFailure;
    case Command::Access::Write:
      break;
  }
  catalog::RecoveryReport report;
  if (catalog::Status s = catalog::RecoverCatalog(ctx.store, report); !s) {
    ctx.err << "zumora: " << c.name() << ": " << Shown(s.error) << "\n";
    return kExitFailure;
  }
  const std::string message = catalog::RecoveryMessage(report);
  if (!message.empty()) PrintLines(ctx.err, "zumora: ", message);
  // A refused recovery comes back as a good Status, so it has to be told apart by its kind. Its
  // message, if there is one, is already printed.
  return report.kind == catalog::RecoveryReport::Kind::Refused ? kExitFailure : kExitOk;
}

// "\DOS\BIN", "DOS/BIN/", "\" ... in the catalog's form "\DOS\BIN\".
std::string CatalogPath(std::string_view given) {
  std::string path(given);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // The empty test must come before front(). After this line the path has at least one character,
  // so back() below is valid, and an empty argument or "/" ends up as a single "\", the root.
  if (path.empty() || path.front() != '\\') path.insert(0, "\\");
  if (path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

void RegisterCommand(int rank, CommandFactory factory) { Table().push_back({rank, factory}); }

// Prints text as it stands, so anything taken from arguments or the catalog must go through Shown
// first. The fixed return value lets callers write "return Fail(...)" or "status = Fail(...)".
int Command::Fail(Context& ctx, std::string_view text) const {
  ctx.err << "zumora: " << name() << ": " << text << "\n";
  return kExitFailure;
}

InterruptWatch::InterruptWatch() {
  // Cleared before the handlers go in: this drops an interrupt left from an earlier watch, while
  // clearing afterwards could lose one that arrives in between.
  g_interrupted = 0;
  old_int_ = std::signal(SIGINT, OnInterrupt);
  old_term_ = std::signal(SIGTERM, OnInterrupt);
}

// Puts back the handlers found at construction, so watches that overlap must end in the reverse
// order of their making.
InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, old_int_);
  std::signal(SIGTERM, old_term_);
}

bool InterruptWatch::fired() const { return g_interrupted != 0; }

// Takes either a drive ("A:") or a folder and gives the drive as a lower-case letter with a colon,
// plus the folder to start from. For a drive that is its own root; for a folder, its absolute
// path, with the drive looked up from it.
bool Command::ResolveWhere(Context& ctx, const std::string& where, std::string& drive, std::string& root,
                           int& status) const {
  auto& table = drives::DriveTable::Instance();
  const std::string not_ready = Shown(where) + ": " + NoticeText(*catalog::ScanFailureNotice(catalog::ScanFailure::NotReady));
  std::optional<drives::Drive> d;
  // Only exactly two characters count as a drive, so a folder of that name can still be given as
  // "./a:". The cast matters because isalpha is undefined for negative char values.
  if (where.size() == 2 && where[1] == ':' && std::isalpha(static_cast<unsigned char>(where[0]))) {
    d = table.Find(where[0]);
    if (d) root = d->root;
  } else {
    std::error_code ec;
    auto abs = std::filesystem::absolute(where, ec);
    if (!ec && fs::IsDirectory(abs.string())) {
      root = abs.lexically_normal().string();
      // Normalising can leave a slash at the end, as "/mnt/cd/." becomes "/mnt/cd/"; it is
      // dropped, but the size test keeps "/" itself.
      if (root.size() > 1 && root.back() == '/') root.pop_back();
      d = table.DriveOf(root);
    }
  }
  if (!d) {
    status = Fail(ctx, not_ready);
    return false;
  }
  drive = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(d->letter)))) + ":";
  return true;
}

int Command::Usage(Context& ctx, std::string_view text) const {
  ctx.err << "zumora: " << name() << ": " << text << "\n"
          << "使い方: zumora [-C DATADIR] " << name() << (args().empty() ? "" : " ") << args() << "\n";
  return kExitUsage;
}

// Each check runs only while the ones before it passed, so the status printed is that of the first
// failure.
bool Command::LoadDisk(Context& ctx, std::string_view disk, catalog::DiskEntry& entry, int& status,
                       catalog::Records which) const {
  catalog::Status s = ctx.store.FindDiskEntry(disk, entry);
  if (s) s = catalog::CheckDiskName(disk);  // listed, but no folder can be opened for it
  if (s && which == catalog::Records::Whole) s = catalog::ApplyDiskTotals(ctx.store, entry);
  if (!s) {
    status = Fail(ctx, s);
    return false;
  }
  return true;
}

bool Command::LoadDirs(Context& ctx, std::string_view disk, catalog::DiskEntry& entry,
                       catalog::DirRecordReader& dirs, int& status) const {
  if (!LoadDisk(ctx, disk, entry, status)) return false;
  if (catalog::Status s = dirs.Open(ctx.store, disk); !s) {
    status = Fail(ctx, s);
    return false;
  }
  // DirCount leaves out the root, hence the + 1 against a limit that counts records. A disk read
  // from wide.dat is not bound by it.
  if (!dirs.wide() && entry.DirCount + 1 > catalog::kMaxDirRecords) {
    status = Fail(ctx, std::string(disk) + ": 索引の DirCount " + std::to_string(entry.DirCount) + " は 1 ディスクの上限 " +
                           std::to_string(catalog::kMaxDirRecords - 1) + " を超えています");
    return false;
  }
  // With DirCount 3, records 0 to 3 are needed, four in all. FindDir relies on this when it walks
  // up to DirCount; surplus records are accepted.
  if (dirs.count() < entry.DirCount + 1) {
    status = Fail(ctx, std::string(disk) + "/dir.dat: " + std::to_string(dirs.count()) +
                           " 件しかありません (索引の DirCount " + std::to_string(entry.DirCount) + " ではルートと合わせて " +
                           std::to_string(entry.DirCount + 1) + " 件のはずです)");
    return false;
  }
  return true;
}

// Builds the full path of each folder from the root (0) up to DirCount and compares it byte for
// byte, so case matters and the lowest matching number wins. The readers must already hold
// DirCount + 1 records, as LoadDirs ensures.
bool Command::FindDir(Context& ctx, std::string_view disk, const catalog::DiskEntry& entry,
                      const catalog::DirRecordReader& dirs, std::string_view given, int& dir_no, int& status) const {
  const std::string wanted = CatalogPath(given);
  std::string path;
  for (int d = 0; d <= entry.DirCount; ++d) {
    if (catalog::Status s = dirs.DirectoryPath(d, path); !s) {
      status = Fail(ctx, s);
      return false;
    }
    if (path == wanted) {
      dir_no = d;
      return true;
    }
  }
  status = Fail(ctx, std::string(disk) + " にディレクトリ " + Shown(wanted) + " はありません");
  return false;
}

bool Command::FindDir(Context& ctx, std::string_view disk, std::string_view path, int& dir_no, int& status) const {
  catalog::DiskEntry entry;
  catalog::DirRecordReader dirs;
  return LoadDirs(ctx, disk, entry, dirs, status) && FindDir(ctx, disk, entry, dirs, path, dir_no, status);
}

bool Command::OpenForEdit(Context& ctx, std::string_view disk, std::string_view path, catalog::DiskForEdit& d,
                          int& dir_no, int& status) const {
  if (catalog::Status s = catalog::OpenDiskForEdit(ctx.store, disk, d); !s) {
    status = Fail(ctx, Shown(s.error));
    return false;
  }
  catalog::DirRecordReader dirs;
  // Reads the folders from what d has already loaded rather than from the store, so dir_no fits
  // the very records the edit will work on.
  if (catalog::Status s = dirs.OpenFrom(disk, d.wide.get(), d.dirs); !s) {
    status = Fail(ctx, s);
    return false;
  }
  catalog::DiskEntry entry = d.entry;
  // The search bound comes from the records themselves: four records give 3, and folders 0 to 3
  // are searched. Only the local copy changes; d.entry keeps its count.
  entry.DirCount = dirs.count() - 1;
  return FindDir(ctx, disk, entry, dirs, path, dir_no, status);
}

bool Command::LoadDirectory(Context& ctx, std::string_view disk, std::string_view path, DirectoryFiles& out,
                            int& status) const {
  catalog::DirRecordReader dirs;
  int dir_no = 0, first = 0, last = 0;
  if (!LoadDirs(ctx, disk, out.entry, dirs, status) || !FindDir(ctx, disk, out.entry, dirs, path, dir_no, status)) {
    return false;
  }
  catalog::Status s = dirs.DirectoryPath(dir_no, out.path);
  if (s) s = dirs.FileRange(dir_no, out.entry.FileCount, first, last);
  catalog::FileRecordReader files;
  if (s) s = files.Open(ctx.store, disk);
  out.files.clear();
  // Stops at the first record that cannot be read. That record is still pushed, so out.files is of
  // use only when true is returned. A folder without files has first above last and skips the
  // loop.
  for (int n = first; s && n <= last; ++n) {
    catalog::FileRecord r;
    s = files.Read(n, r);
    out.files.push_back(std::move(r));
  }
  if (!s) {
    status = Fail(ctx, s);
    return false;
  }
  return true;
}

bool Command::ApplyBrowserMasks(Context& ctx, DirectoryFiles& dir, int& status) const {
  int mode = browse::kModeAll;
  browse::MaskSet masks;
  if (catalog::Status s = browse::LoadBrowserMasks(ctx.store, mode, masks); !s) {
    status = Fail(ctx, Shown(s.error));
    return false;
  }
  // Reached only once the masks are loaded; on a failure the list is left whole. The files that
  // remain keep their order.
  std::erase_if(dir.files, [&](const catalog::FileRecord& r) { return !browse::BrowserShows(mode, masks, r.Name); });
  return true;
}

// Cuts the text at every CR or LF and passes the pieces through Shown one by one, so the line
// breaks are put back as "\n" and not handed to it as characters to display. The result has no
// line break at its end.
std::string NoticeText(const catalog::Notice& n) {
  std::string out = Shown(n.title) + ": ";
  std::string_view text = n.text;
  for (;;) {
    std::size_t end = text.find_first_of("\r\n");
    out += Shown(text.substr(0, end));
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

// Writes at least one line, so empty text still prints the prefix alone; callers that want silence
// must test for that first, as MeetPendingChange does.
void PrintLines(std::ostream& os, std::string_view prefix, std::string_view text) {
  for (;;) {
    std::size_t end = text.find_first_of("\r\n");
    os << prefix << Shown(text.substr(0, end)) << "\n";
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

int PrintFindings(std::ostream& out, const std::vector<std::string>& findings) {
  for (const auto& f : findings) out << Shown(f) << '\n';
  if (findings.empty()) {
    out << "問題はありません\n";
    return kExitOk;
  }
  out << findings.size() << " 件の問題があります\n";
  return kExitFailure;
}

// Sorts args into operands and options; an empty result means success. The callback gets the index
// by reference to step over a value: for "-n 5 X" it moves i from 0 to 1, and the loop goes on at
// "X". After the first "--" everything is an operand, a second "--" included.
std::string ParseOptions(const std::vector<std::string>& args, std::vector<std::string>& operands,
                         const std::function<bool(std::size_t& i)>& option) {
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || a.empty() || a[0] != '-') {
      operands.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (!option(i)) {
      // a was bound before the callback ran, so the message names the option even if i has moved
      // on.
      return "知らないオプションか、値がありません: " + Shown(a);
    }
  }
  return {};
}

std::string Shown(std::string_view text) { return TerminalSafe(text); }

int RunZumora(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, LeftAtExit* left_at_exit) {
  std::string data_dir = ".";
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      PrintHelp(out);
      return kExitOk;
    }
    if (a == "--version") {
      out << "zumora " << kVersion << "\n";
      return kExitOk;
    }
    if (a == "-C") {
      if (i + 1 >= args.size()) {
        err << "zumora: -C にはフォルダが要ります\n";
        return kExitUsage;
      }
      data_dir = args[++i];
    } else if (a.rfind("-C", 0) == 0 && a.size() > 2) {
      // The joined form, "-Cdata" giving "data"; a bare "-C" was taken above. When -C is given
      // more than once, the last one counts.
      data_dir = a.substr(2);
    } else if (a == "--") {
      // Steps past "--", so the next word is taken as the command even if it begins with a dash.
      ++i;
      break;
    } else if (!a.empty() && a[0] == '-') {
      err << "zumora: 知らないオプションです: " << Shown(a) << "\n使い方は zumora --help\n";
      return kExitUsage;
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    err << "zumora: COMMAND がありません\n使い方は zumora --help\n";
    return kExitUsage;
  }
  const std::string& name = args[i];
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  for (auto& c : AllCommands()) {
    if (c->name() != name) continue;
    // Answered before the data folder is looked at, so help for a command works without a catalog.
    // Only the first argument is tested; a later --help goes to the command.
    if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
      out << "使い方: zumora [-C DATADIR] " << c->name() << (c->args().empty() ? "" : " ") << c->args()
          << "\n" << c->summary() << "\n";
      if (!c->details().empty()) out << "\n" << c->details();
      return kExitOk;
    }
    std::error_code ec;
    // The overload with an error code returns false instead of throwing when the path cannot be
    // examined, so that case gets the same message as a missing folder.
    if (!std::filesystem::is_directory(data_dir, ec)) {
      err << "zumora: データディレクトリがありません: " << Shown(data_dir) << "\n";
      return kExitUsage;
    }
    catalog::CatalogStore store(data_dir);
    Context ctx{store, out, err, left_at_exit};
    if (int status = MeetPendingChange(*c, ctx); status != kExitOk) return status;
    return c->Run(rest, ctx);
  }
  err << "zumora: 知らないコマンドです: " << Shown(name) << "\n使い方は zumora --help\n";
  return kExitUsage;
}

}  // namespace vu::cli
