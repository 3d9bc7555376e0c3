// zumora check [DISK...]: every disagreement between the index and the disk
// folders, and every broken record invariant, one line each, then a count.
// Only reads: a change waiting for recovery is reported, not finished.
#include "cli/command.h"

#include "catalog/catalog_check.h"

namespace vu::cli {
namespace {

class CheckCommand : public Command {
 public:
  std::string_view name() const override { return "check"; }
  std::string_view args() const override { return "[DISK...]"; }
  // Looks at a waiting journal itself instead of stopping at it.
  Access access() const override { return Access::Own; }
  std::string_view summary() const override { return "索引・フォルダ・レコードの食い違いを調べる"; }
  std::string_view details() const override {
    return "ディスクを指定しなければカタログ全体を、指定すればそのディスクだけを調べます。\n"
           "見つけた問題を 1 行ずつ表示し、最後に件数を表示します。問題がなければ終了コード 0、\n"
           "あれば 1 で終わります。何も書き換えません (直すのは zumora repair です)。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    std::vector<std::string> findings;
    if (catalog::Status s = catalog::CheckCatalog(ctx.store, args, findings); !s) return Fail(ctx, Shown(s.error));
    return PrintFindings(ctx.out, findings);
  }
};

REGISTER_COMMAND(CheckCommand, 90);

}  // namespace
}  // namespace vu::cli
