// zumora export DISK DIR: writes the disk as the folder DIR/DISK with
// base.dat, file.dat and dir.dat, as "データ書き込み" does, with the same
// refusals and messages.
#include "cli/command.h"

#include "catalog/disk_exchange.h"

namespace vu::cli {
namespace {

class ExportCommand : public Command {
 public:
  std::string_view name() const override { return "export"; }
  std::string_view args() const override { return "DISK DIR"; }
  std::string_view summary() const override { return "ディスクを DIR の中のディスク名のフォルダに書き出す"; }
  std::string_view details() const override {
    return "フォルダには base.dat (索引の項目)、file.dat と dir.dat が入ります。同じ名前のフォルダが\n"
           "あれば何も書きません。zumora import で別のカタログに取り込めます。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 2) return Usage(ctx, "DISK と DIR が要ります");
    if (auto f = catalog::ExportDisk(ctx.store, args[0], args[1])) return Fail(ctx, NoticeText(f->notice));
    std::string folder = args[1];
    if (folder.empty() || folder.back() != '/') folder += '/';
    ctx.out << Shown(args[0]) << ": " << Shown(folder + args[0]) << " に書き出しました\n";
    return kExitOk;
  }
};

REGISTER_COMMAND(ExportCommand, 84);

}  // namespace
}  // namespace vu::cli
