// zumora remove-file DISK PATH NAME: a file record removed, as the disk
// browser's "削除" does; its size counts as free space of the disk again.
#include "cli/command.h"

#include "catalog/file_records.h"

namespace vu::cli {
namespace {

class RemoveFileCommand : public Command {
 public:
  std::string_view name() const override { return "remove-file"; }
  std::string_view args() const override { return "DISK PATH NAME"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "ディレクトリからファイルの記録を除く"; }
  std::string_view details() const override {
    return "PATH は ls と同じ形です。ディレクトリ PATH のファイル NAME のうち最初の 1 件を除き、\n"
           "その大きさをディスクの空き容量に足します。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 3) return Usage(ctx, "DISK PATH NAME が要ります");
    int status = kExitOk, dir_no = 0;
    catalog::DiskForEdit d;
    if (!OpenForEdit(ctx, args[0], args[1], d, dir_no, status)) return status;
    catalog::FileRecordEdit edit;
    if (catalog::Status s = catalog::DeleteFileRecord(ctx.store, d, dir_no, args[2], edit); !s) {
      return Fail(ctx, Shown(s.error));
    }
    return kExitOk;
  }
};

REGISTER_COMMAND(RemoveFileCommand, 77);

}  // namespace
}  // namespace vu::cli
