// zumora list: the disks of the index.
#include "cli/command.h"

namespace vu::cli {
namespace {

class ListCommand : public Command {
 public:
  std::string_view name() const override { return "list"; }
  std::string_view args() const override { return ""; }
  std::string_view summary() const override { return "登録ディスクの一覧 (名前, ジャンル, ディレクトリ数, ファイル数, 容量, 空き, 登録日)"; }
  std::string_view details() const override {
    return "1 行に 1 ディスク、索引の順に、タブ区切りで:\n"
           "  ディスク名  ジャンル  ディレクトリ数  ファイル数  容量(バイト)  空き(バイト)  登録日\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (!args.empty()) return Usage(ctx, "引数は要りません");
    std::vector<catalog::DiskEntry> entries;
    if (catalog::Status s = ctx.store.ReadDiskEntries(entries); !s) return Fail(ctx, s);
    int status = kExitOk;
    for (auto e : entries) {
      // A disk whose true size cannot be read is listed as the index has it.
      if (catalog::Status s = catalog::ApplyDiskTotals(ctx.store, e); !s) status = Fail(ctx, s);
      ctx.out << Shown(e.Name) << '\t' << Shown(e.Genre) << '\t' << e.DirCount << '\t' << e.FileCount << '\t'
              << e.TotalBytes << '\t' << e.FreeBytes << '\t' << Shown(e.Date) << '\n';
    }
    return status;
  }
};

REGISTER_COMMAND(ListCommand, 10);

}  // namespace
}  // namespace vu::cli
