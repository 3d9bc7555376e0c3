// zumora rescan [--dry-run] [--keep-lost-titles | --lose-titles] DISK WHERE:
// scans a catalogued disk again, keeping its titles, as the catalog window's
// "再スキャン" does. The difference is printed first; a change that would
// lose titles is taken only when one of the two options says what to do.
#include "cli/command.h"

#include "catalog/rescan.h"

namespace vu::cli {
namespace {

class RescanCommand : public Command {
 public:
  std::string_view name() const override { return "rescan"; }
  std::string_view args() const override { return "[--dry-run] [--keep-lost-titles | --lose-titles] DISK WHERE"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "登録済みのディスクをタイトルを残して走査し直す"; }
  std::string_view details() const override {
    return "WHERE は scan と同じくドライブ d: かフォルダです。最初の行に数を、続けて変更を\n"
           "一行ずつ、パスの順に書きます: + 追加、- 削除、~ 大きさか日付の変更、\n"
           "! タイトルとともに消えるファイル、= 消えたがタイトル付きの記録を残すファイル。\n"
           "タイトルは同じフォルダの同じ名前のファイルに引き継がれます。\n"
           "  --dry-run           違いを書くだけで、カタログは変えません\n"
           "  --keep-lost-titles  消えたファイルのタイトル付きの記録を、そのフォルダの最後に残します\n"
           "  --lose-titles       消えたファイルのタイトルを捨てます\n"
           "タイトルが失われるときは、どちらかを付けない限り更新しません。\n"
           "終了コード: 0 更新した、--dry-run、変更なし。1 断った、失敗した。2 使い方の誤り。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    bool dry_run = false, keep = false, lose = false;
    std::vector<std::string> operands;
    const std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
      const std::string& a = args[i];
      // An argument that is none of the three gives nullptr, and the false returned below tells
      // ParseOptions that this command does not take it.
      bool* flag = a == "--dry-run" ? &dry_run : a == "--keep-lost-titles" ? &keep : a == "--lose-titles" ? &lose : nullptr;
      if (!flag) return false;
      *flag = true;
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (keep && lose) return Usage(ctx, "--keep-lost-titles と --lose-titles は一緒には使えません");
    if (operands.size() != 2) return Usage(ctx, "DISK と WHERE が要ります");
    const std::string& disk = operands[0];
    std::string drive, root;
    if (int status = 0; !ResolveWhere(ctx, operands[1], drive, root, status)) return status;

    catalog::RescanDisk rescan(ctx.store, {disk, drive, root});
    {
      // The watch lives only in this block, so it covers the scan but neither the printing of the
      // difference nor Take.
      InterruptWatch interrupt;
      if (catalog::Status s = rescan.Start(); !s) return Fail(ctx, s);
      // The interrupt is looked at between steps, so a step under way is finished first.
      while (!interrupt.fired() && rescan.Step()) {
      }
      // Only a scan still Running is cancelled. An interrupt that arrives after the scan has
      // become Ready changes nothing here, and the run goes on to the difference.
      if (rescan.state() == catalog::RescanDisk::State::Running) rescan.Cancel();
    }
    switch (rescan.state()) {
      case catalog::RescanDisk::State::Ready:
        break;
      case catalog::RescanDisk::State::Cancelled:
        return Fail(ctx, "中止しました。何も変えていません");
      // Each state but Ready and Cancelled ends here. When there is a notice it leads, and the
      // plain error follows in parentheses.
      default: {
        std::string text = Shown(rescan.error());
        if (auto n = rescan.FailureNotice()) text = Shown(NoticeText(*n)) + " (" + text + ")";
        return Fail(ctx, text + "\n何も変えていません");
      }
    }

    const catalog::RescanDiff& diff = rescan.diff();
    // With no difference Take is never reached, whichever options were given.
    if (diff.empty()) {
      ctx.out << "変更はありません\n";
      return kExitOk;
    }
    ctx.out << catalog::RescanSummary(diff) << "\n";
    // keep is passed on because a vanished file with a title is marked by what will happen to it:
    // "=" when its record stays, "!" when it goes.
    for (const auto& c : diff.changes) ctx.out << Shown(catalog::RescanLine(c, keep)) << "\n";
    // This must stay ahead of the check for lost titles. A dry run with diff.lost at 2 and neither
    // option ends with 0, where a real run is refused.
    if (dry_run) return kExitOk;
    if (diff.lost > 0 && !keep && !lose) {
      return Fail(ctx, "タイトルの付いた " + std::to_string(diff.lost) +
                           " 個のファイルがなくなっています。--keep-lost-titles か --lose-titles を付けてください。何も変えていません");
    }
    // Take is told only about keep. --lose-titles has no effect but to pass the check above, since
    // keep is then false.
    switch (rescan.Take(keep)) {
      case catalog::RescanDisk::TakeResult::Taken:
        return kExitOk;
      case catalog::RescanDisk::TakeResult::Changed:
        return Fail(ctx, NoticeText(catalog::RescanChangedNotice()));
      case catalog::RescanDisk::TakeResult::Failed:
        // Failed leaves the switch for the message below. Changed has returned its own notice
        // already.
        break;
    }
    return Fail(ctx, Shown(rescan.error()) + "\n何も変えていません");
  }
};

REGISTER_COMMAND(RescanCommand, 61);

}  // namespace
}  // namespace vu::cli
