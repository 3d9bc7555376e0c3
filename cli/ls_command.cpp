// zumora ls DISK [PATH]: the files of one directory of a disk.
#include "cli/command.h"

namespace vu::cli {
namespace {

class LsCommand : public Command {
 public:
  std::string_view name() const override { return "ls"; }
  std::string_view args() const override { return "DISK [PATH]"; }
  std::string_view summary() const override { return "ディレクトリ PATH (省略時はルート) のファイルの一覧"; }
  std::string_view details() const override {
    return "PATH はカタログの形 (\\DOS\\BIN) で、/ で区切っても構いません。\n"
           "1 行に 1 ファイル、タブ区切りで: ファイル名  大きさ(バイト)  日付  タイトル\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.empty() || args.size() > 2) return Usage(ctx, "ディスク名と、必要ならディレクトリを指定してください");
    DirectoryFiles dir;
    int status = kExitOk;
    if (!LoadDirectory(ctx, args[0], args.size() > 1 ? args[1] : "", dir, status)) return status;
    for (const auto& r : dir.files) {
      ctx.out << Shown(r.Name) << '\t' << r.Size << '\t' << Shown(r.Date) << '\t' << Shown(r.Title) << '\n';
    }
    return kExitOk;
  }
};

REGISTER_COMMAND(LsCommand, 40);

}  // namespace
}  // namespace vu::cli
