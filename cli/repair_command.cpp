// zumora repair [--drop-missing]: finishes or undoes a change a killed writer
// left, moves a journal that cannot be used aside, removes the temporary
// files and folders of killed writers (those of exports into the data
// directory too), and, asked explicitly, drops index entries whose
// folder is gone. A folder that holds records and has no entry is never
// removed: check names it, and a person decides. Ends with what check finds.
#include "cli/command.h"

#include "catalog/catalog_changes.h"
#include "catalog/catalog_check.h"
#include "catalog/disk_exchange.h"

namespace vu::cli {
namespace {

class RepairCommand : public Command {
 public:
  std::string_view name() const override { return "repair"; }
  std::string_view args() const override { return "[--drop-missing]"; }
  Access access() const override { return Access::Own; }
  std::string_view summary() const override { return "途中で止まった変更を片付け、カタログを調べ直す"; }
  std::string_view details() const override {
    return "途中で止まった変更を最後まで行うか取り消し、使えない変更記録は\n"
           "catalog;journal.damaged として脇へ移します。--drop-missing を付けると、フォルダの\n"
           "なくなったディスクを索引から外します。索引にないフォルダは消さずに名前を示します。\n"
           "中断された書き込みの一時ファイルと、このフォルダへの中断された書き出しの一時フォルダは\n"
           "削除します。\n"
           "最後に zumora check と同じ結果を表示します (問題がなければ終了コード 0)。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    bool drop_missing = false;
    for (const auto& a : args) {
      if (a != "--drop-missing") return Usage(ctx, "知らない引数です: " + Shown(a));
      drop_missing = true;
    }
    catalog::RepairReport report;
    if (catalog::Status s = catalog::RepairCatalog(ctx.store, drop_missing, report); !s) return Fail(ctx, Shown(s.error));
    if (report.moved_aside) {
      PrintLines(ctx.out, "", Shown(report.why));
      ctx.out << "使えない変更記録を " << report.moved_to << " として脇へ移しました\n";
    }
    const std::string message = catalog::RecoveryMessage(report.recovery);
    if (!message.empty()) PrintLines(ctx.out, "", message);
    for (const auto& d : report.dropped) ctx.out << Shown(d) << ": フォルダがないので索引から外しました\n";
    for (const auto& t : catalog::RemoveDeadExports(ctx.store.data_dir())) {
      ctx.out << "中断された書き出しの一時フォルダ " << Shown(t) << " を削除しました\n";
    }

    std::vector<std::string> findings;
    if (catalog::Status s = catalog::CheckCatalog(ctx.store, {}, findings); !s) return Fail(ctx, Shown(s.error));
    return PrintFindings(ctx.out, findings);
  }
};

REGISTER_COMMAND(RepairCommand, 95);

}  // namespace
}  // namespace vu::cli
