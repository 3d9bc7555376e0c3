// zumora scan --genre G --title T WHERE: registers a disk as the scan window
// does, with the same checks and messages. WHERE is a drive letter ("d:")
// or any directory, which is catalogued as the root of a disk of its drive.
#include "cli/command.h"

#include <cctype>
#include <csignal>
#include <filesystem>

#include "catalog/disk_scan.h"
#include "platform/drives/drives.h"
#include "platform/fs/fs.h"

namespace vu::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

class ScanCommand : public Command {
 public:
  std::string_view name() const override { return "scan"; }
  std::string_view args() const override { return "--genre GENRE --title TITLE WHERE"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "ディスクを走査して登録する (WHERE はドライブ d: かフォルダ)"; }
  std::string_view details() const override {
    return "TITLE は半角に直してディスク名になります。WHERE がフォルダのときは、そのフォルダを\n"
           "そのドライブのディスクの根として登録します。中断 (Ctrl-C) すると何も残しません。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    std::string genre, title;
    bool have_genre = false, have_title = false;
    std::vector<std::string> operands;
    const std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
      const std::string& a = args[i];
      if ((a != "--genre" && a != "--title") || i + 1 == args.size()) return false;
      (a == "--genre" ? genre : title) = args[++i];
      (a == "--genre" ? have_genre : have_title) = true;
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (operands.size() > 1) return Usage(ctx, "WHERE は一つだけです");
    if (!have_genre || !have_title || operands.empty()) return Usage(ctx, "--genre、--title と WHERE が要ります");
    const std::string& where = operands.front();

    std::string disk;
    if (auto n = catalog::CheckRegistration(genre, title, disk)) return Fail(ctx, NoticeText(*n));

    std::string drive, root;
    auto& table = drives::DriveTable::Instance();
    const auto not_ready = *catalog::ScanFailureNotice(catalog::ScanFailure::NotReady);
    if (where.size() == 2 && where[1] == ':' && std::isalpha(static_cast<unsigned char>(where[0]))) {
      auto d = table.Find(where[0]);
      if (!d) return Fail(ctx, Shown(where) + ": " + NoticeText(not_ready));
      root = d->root;
      drive = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(d->letter)))) + ":";
    } else {
      std::error_code ec;
      auto abs = std::filesystem::absolute(where, ec);
      if (ec || !fs::IsDirectory(abs.string())) return Fail(ctx, Shown(where) + ": " + NoticeText(not_ready));
      root = abs.lexically_normal().string();
      if (root.size() > 1 && root.back() == '/') root.pop_back();
      auto d = table.DriveOf(root);
      if (!d) return Fail(ctx, Shown(where) + ": " + NoticeText(not_ready));
      drive = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(d->letter)))) + ":";
    }

    std::string error;
    switch (catalog::CheckDiskFolderFree(ctx.store, disk, &error)) {
      case catalog::FolderResult::Free:
        break;
      case catalog::FolderResult::Exists:
        return Fail(ctx, Shown(disk) + ": " + NoticeText(catalog::DuplicateNameNotice()));
      case catalog::FolderResult::Failed:
        return Fail(ctx, error);
    }

    g_interrupted = 0;
    auto old_int = std::signal(SIGINT, OnInterrupt);
    auto old_term = std::signal(SIGTERM, OnInterrupt);
    catalog::DiskScan scan(ctx.store, {disk, genre, drive, root});
    scan.Start();
    while (!g_interrupted && scan.Step()) {
    }
    if (scan.state() == catalog::DiskScan::State::Running) scan.Cancel();
    std::signal(SIGINT, old_int);
    std::signal(SIGTERM, old_term);

    switch (scan.state()) {
      case catalog::DiskScan::State::Done:
        ctx.out << Shown(disk) << ": " << scan.DirsFound() << " ディレクトリ、" << scan.FilesFound()
                << " ファイルを登録しました\n";
        for (const std::string& line : scan.ReportLines()) ctx.out << Shown(line) << "\n";
        return kExitOk;
      case catalog::DiskScan::State::Cancelled:
        return Fail(ctx, "中止しました。何も登録していません");
      case catalog::DiskScan::State::Failed:
      case catalog::DiskScan::State::Running:
        break;
    }
    std::string text = Shown(scan.error());
    if (auto n = scan.FailureNotice()) text = Shown(NoticeText(*n)) + " (" + text + ")";
    return Fail(ctx, text + "\n何も登録していません");
  }
};

REGISTER_COMMAND(ScanCommand, 60);

}  // namespace
}  // namespace vu::cli
