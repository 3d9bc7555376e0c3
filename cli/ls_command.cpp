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
    catalog::DiskEntry entry;
    catalog::DirRecordReader dirs;
    int status = kExitOk;
    if (!LoadDirs(ctx, args[0], entry, dirs, status)) return status;

    int dir_no = 0;
    if (!FindDir(ctx, args[0], entry, dirs, args.size() > 1 ? args[1] : "\\", dir_no, status)) return status;

    int first = 0, last = 0;
    if (catalog::Status s = dirs.FileRange(dir_no, entry.FileCount, first, last); !s) return Fail(ctx, s);
    catalog::FileRecordReader files;
    if (catalog::Status s = files.Open(ctx.store, args[0]); !s) return Fail(ctx, s);
    catalog::FileRecord r;
    for (int n = first; n <= last; ++n) {
      if (catalog::Status s = files.Read(n, r); !s) return Fail(ctx, s);
      ctx.out << Shown(r.Name) << '\t' << r.Size << '\t' << Shown(r.Date) << '\t' << Shown(r.Title) << '\n';
    }
    return kExitOk;
  }
};

REGISTER_COMMAND(LsCommand, 40);

}  // namespace
}  // namespace vu::cli
