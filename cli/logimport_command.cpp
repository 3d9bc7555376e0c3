// zumora logimport LOG [--dry-run]: every library listing of a Nifty log
// becomes a disk, as "Niftyログ読み取り" of the catalog window does. One
// line per disk made; each library skipped, and why, on standard error.
#include "cli/command.h"

#include "catalog/catalog_changes.h"
#include "catalog/log_import.h"

namespace vu::cli {
namespace {

class LogImportCommand : public Command {
 public:
  std::string_view name() const override { return "logimport"; }
  std::string_view args() const override { return "LOG [--dry-run]"; }
  std::string_view summary() const override { return "Nifty のログのライブラリ一覧をディスクとして登録する"; }
  std::string_view details() const override {
    return "ライブラリごとに「フォーラム名(LIB n)」のディスクをジャンル Niftyライブラリ で作ります。\n"
           "名前が使えないか使用中のライブラリと、ファイル行が 32767 を超えるライブラリは丸ごと\n"
           "飛ばして標準エラーに理由を出します。--dry-run は何も書かずに同じ結果を出します。\n"
           "終了コード 0 は、見つかったライブラリがすべてディスクになったときだけです。\n";
  }
  // A dry run writes nothing, not even the recovery of a change cut short.
  Access access() const override { return Access::Own; }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    bool dry_run = false;
    std::vector<std::string> operands;
    const std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
      if (args[i] != "--dry-run") return false;
      dry_run = true;
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (operands.size() > 1) return Usage(ctx, "LOG は一つだけです");
    if (operands.empty() || operands.front().empty()) return Usage(ctx, "LOG が要ります");
    const std::string& log = operands.front();
    if (int status = MeetPendingChange(ctx, dry_run)) return status;

    catalog::LogImport import(ctx.store, {dry_run, {}});
    (void)catalog::ImportLogFile(log, import);
    const catalog::LogImportReport& r = import.report();
    for (const auto& d : r.disks) {
      ctx.out << Shown(d.name) << ": " << d.files << " ファイル、" << d.bytes << " バイト"
              << (dry_run ? "を登録できます\n" : "を登録しました\n");
    }
    for (const auto& s : r.skipped) ctx.err << "zumora: logimport: " << Shown(s.name) << ": " << s.reason << "\n";
    if (r.cut_lines) {
      ctx.err << "zumora: logimport: 名前の欄が空のファイル行 " << r.cut_lines << " 行は登録していません\n";
    }
    if (r.stopped) {
      return Fail(ctx, Shown(r.stop_error) + (r.disks.empty() || dry_run ? "" : "\n登録したディスクはそのままです"));
    }
    if (r.libraries == 0) return Fail(ctx, Shown(log) + ": ライブラリの一覧が見つかりません");
    return r.complete() ? kExitOk : kExitFailure;
  }

 private:
  // A change a dead writer left: finished or undone first, as any writer
  // does; a dry run refuses to read past it instead.
  int MeetPendingChange(Context& ctx, bool dry_run) const {
    if (dry_run) {
      if (!catalog::RecoveryPending(ctx.store)) return kExitOk;
      return Fail(ctx, "変更の途中で止まった記録 (" + std::string(catalog::kJournalFile) +
                           ") があります。zumora repair で直してから試してください");
    }
    catalog::RecoveryReport report;
    if (catalog::Status s = catalog::RecoverCatalog(ctx.store, report); !s) return Fail(ctx, Shown(s.error));
    const std::string message = catalog::RecoveryMessage(report);
    if (!message.empty()) PrintLines(ctx.err, "zumora: ", message);
    return report.kind == catalog::RecoveryReport::Kind::Refused ? kExitFailure : kExitOk;
  }
};

REGISTER_COMMAND(LogImportCommand, 68);

}  // namespace
}  // namespace vu::cli
