// zumora title DISK PATH NAME TEXT: the title of a file, as the disk
// browser's title dialog stores it; "" clears it.
#include "cli/command.h"

#include "browse/file_titles.h"

namespace vu::cli {
namespace {

class TitleCommand : public Command {
 public:
  std::string_view name() const override { return "title"; }
  std::string_view args() const override { return "DISK PATH NAME TEXT"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "ファイルのタイトルを付ける (\"\" で消す)"; }
  std::string_view details() const override {
    return "PATH は ls と同じ形です。ディレクトリ PATH のファイル NAME のうち最初の 1 件に\n"
           "タイトル TEXT を付けます。タイトルは 160 バイトで切られ、コード ページ 932 にない\n"
           "文字は ? になります。そうなったときは保存した形を標準エラーに示します。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    // Exactly four words are required, so clearing a title takes an explicit "" as the last one;
    // leaving TEXT out is a usage error.
    if (args.size() != 4) return Usage(ctx, "DISK PATH NAME TEXT が要ります");
    int status = kExitOk, dir_no = 0;
    catalog::DiskForEdit d;
    // When this fails, status holds the exit code to hand back.
    if (!OpenForEdit(ctx, args[0], args[1], d, dir_no, status)) return status;
    browse::TitleEdit edit;
    if (catalog::Status s = browse::SetTitle(ctx.store, d, dir_no, args[2], args[3], edit); !s) {
      return Fail(ctx, Shown(s.error));
    }
    // The edit carries the title as stored, which differs from TEXT when it was cut at 160 bytes
    // or characters became ?. That only adds a note on the error stream; the command still
    // succeeds.
    if (edit.Title != args[3]) ctx.err << "zumora: title: タイトルは「" << Shown(edit.Title) << "」として保存しました\n";
    return kExitOk;
  }
};

REGISTER_COMMAND(TitleCommand, 75);

}  // namespace
}  // namespace vu::cli
