// zumora ls DISK [PATH]: the files of one directory of a disk.
#include "cli/command.h"

namespace vu::cli {
namespace {

// LoadDirectory fills the one DirectoryFiles and ApplyBrowserMasks then trims it. Both return
// false on failure with the exit code left in status, so Run hands that back.
class LsCommand : public Command {
 public:
  std::string_view name() const override { return "ls"; }
  std::string_view args() const override { return "[--masks] DISK [PATH]"; }
  std::string_view summary() const override { return "ディレクトリ PATH (省略時はルート) のファイルの一覧"; }
  std::string_view details() const override {
    return "PATH はカタログの形 (\\DOS\\BIN) で、/ で区切っても構いません。\n"
           "1 行に 1 ファイル、タブ区切りで: ファイル名  大きさ(バイト)  日付  タイトル\n"
           "--masks を付けると、ブラウザの表示マスク (kankyo.dat) で表示されるファイルだけにします。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    std::vector<std::string> operands = args;
    // The option counts only as the first argument. "ls DISK --masks" leaves masked false and
    // takes "--masks" as PATH.
    const bool masked = !operands.empty() && operands[0] == "--masks";
    if (masked) operands.erase(operands.begin());
    if (operands.empty() || operands.size() > 2) return Usage(ctx, "ディスク名と、必要ならディレクトリを指定してください");
    DirectoryFiles dir;
    int status = kExitOk;
    if (!LoadDirectory(ctx, operands[0], operands.size() > 1 ? operands[1] : "", dir, status)) return status;
    if (masked && !ApplyBrowserMasks(ctx, dir, status)) return status;
    for (const auto& r : dir.files) {
      // Shown writes control characters as \xNN, so a tab inside a name or title cannot add a
      // column.
      ctx.out << Shown(r.Name) << '\t' << r.Size << '\t' << Shown(r.Date) << '\t' << Shown(r.Title) << '\n';
    }
    return kExitOk;
  }
};

REGISTER_COMMAND(LsCommand, 40);

}  // namespace
}  // namespace vu::cli
