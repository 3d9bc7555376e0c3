// zumora scan --genre G --title T WHERE: registers a disk as the scan window
// does, with the same checks and messages. WHERE is a drive letter ("d:")
// or any directory, which is catalogued as the root of a disk of its drive.
#include "cli/command.h"

#include "catalog/disk_scan.h"

namespace vu::cli {
namespace {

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

  // The arguments, the disk name, WHERE and the folder are checked in that order before the scan
  // starts, so a refusal at any of them comes before the disk is read.
  int Run(const std::vector<std::string>& args, Context& ctx) override {
    std::string genre, title;
    bool have_genre = false, have_title = false;
    std::vector<std::string> operands;
    const std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
      const std::string& a = args[i];
      // An option at the very end has no value and is turned down. Otherwise the next argument is
      // the value whatever it looks like: "--title --genre" sets the title to "--genre".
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
    // disk is filled in here from the title, and from here on it is the name used, not title.
    if (auto n = catalog::CheckRegistration(genre, title, disk)) return Fail(ctx, NoticeText(*n));

    std::string drive, root;
    if (int status = 0; !ResolveWhere(ctx, where, drive, root, status)) return status;

    std::string error;
    switch (catalog::CheckDiskFolderFree(ctx.store, disk, &error)) {
      case catalog::FolderResult::Free:
        break;
      case catalog::FolderResult::Exists:
        return Fail(ctx, Shown(disk) + ": " + NoticeText(catalog::DuplicateNameNotice()));
      case catalog::FolderResult::Failed:
        return Fail(ctx, error);
    }

    catalog::DiskScan scan(ctx.store, {disk, genre, drive, root});
    {
      // The block ends the watch before the result is reported.
      InterruptWatch interrupt;
      scan.Start();
      while (!interrupt.fired() && scan.Step()) {
      }
      // Leaving the loop by an interrupt can find the scan still Running, and it has to be
      // cancelled before its state is read below.
      if (scan.state() == catalog::DiskScan::State::Running) scan.Cancel();
    }

    switch (scan.state()) {
      case catalog::DiskScan::State::Done:
        ctx.out << Shown(disk) << ": " << scan.DirsFound() << " ディレクトリ、" << scan.FilesFound()
                << " ファイルを登録しました\n";
        for (const std::string& line : scan.ReportLines()) ctx.out << Shown(line) << "\n";
        return kExitOk;
      case catalog::DiskScan::State::Cancelled:
        return Fail(ctx, "中止しました。何も登録していません");
      case catalog::DiskScan::State::Failed:
      // Running is not expected after the Cancel above, but it is reported as a failure and not as
      // a registered disk.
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
