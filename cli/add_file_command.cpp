// zumora add-file DISK PATH NAME: a file record added by hand at the front
// of a directory, as the disk browser's "追加" does.
#include "cli/command.h"

#include "catalog/file_records.h"

namespace vu::cli {
namespace {

class AddFileCommand : public Command {
 public:
  std::string_view name() const override { return "add-file"; }
  std::string_view args() const override { return "DISK PATH NAME"; }
  // Makes RunZumora recover an interrupted change before Run is called, and skip Run when that
  // recovery fails or is refused.
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "ディレクトリにファイルの記録を加える"; }
  std::string_view details() const override {
    return "PATH は ls と同じ形です。タイトルなし、日付は空白、大きさ 0 の記録 NAME を\n"
           "ディレクトリ PATH の先頭に加えます。同じ名前がすでにあるときと、ディスクの記録が\n"
           "32767 件あるときは加えません。名前は 150 バイトで切られ、コード ページ 932 にない\n"
           "文字は ? になります。そうなったときは保存した形を標準エラーに示します。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 3) return Usage(ctx, "DISK PATH NAME が要ります");
    int status = kExitOk, dir_no = 0;
    catalog::DiskForEdit d;
    // A failure has already been printed and turned into an exit code in status, so nothing more
    // is said here. On success dir_no is a folder number within the records d holds.
    if (!OpenForEdit(ctx, args[0], args[1], d, dir_no, status)) return status;
    catalog::FileRecordEdit edit;
    if (catalog::Status s = catalog::AddFileRecord(ctx.store, d, dir_no, args[2], edit); !s) {
      return Fail(ctx, Shown(s.error));
    }
    // edit.Name is the name as stored. A difference from the argument is only noted on ctx.err:
    // the record has been added by then, and the exit code stays kExitOk.
    if (edit.Name != args[2]) ctx.err << "zumora: add-file: 名前は「" << Shown(edit.Name) << "」として保存しました\n";
    return kExitOk;
  }
};

REGISTER_COMMAND(AddFileCommand, 76);

}  // namespace
}  // namespace vu::cli
