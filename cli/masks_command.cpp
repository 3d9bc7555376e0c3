// zumora masks [--dup] [mode N | add PATTERN | remove PATTERN]: the display
// masks of the disk browser (kankyo.dat), or with --dup the options of the
// duplicate search (kankyo5.dat), shown or changed as their editor does.
#include "cli/command.h"

#include "browse/pattern_list.h"

namespace vu::cli {
namespace {

class MasksCommand : public Command {
 public:
  std::string_view name() const override { return "masks"; }
  std::string_view args() const override { return "[--dup] [mode N | add PATTERN | remove PATTERN]"; }
  // The mask files are not catalog files, but "56789123.tmp" is shared
  // with the index: the writers' lock and the recovery come first.
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "表示マスク (--dup: 同名検索のオプション) の表示と変更"; }
  std::string_view details() const override {
    return "引数がなければ、1 行目にモードを、続けてパターンを 1 行に 1 つ表示します。\n"
           "  mode N          モードを N にする (1 すべて, 2 パターンに合うものだけ, 3 パターンに合うものを除く)\n"
           "  add PATTERN     パターンを最後の行に加える (カンマで区切れば複数)\n"
           "  remove PATTERN  そのパターンと、それと同じ行をすべて外す\n"
           "--dup を付けると kankyo5.dat (同名検索)、付けなければ kankyo.dat (ディスクの表示) が対象です。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    std::size_t i = 0;
    browse::MaskFile file = browse::MaskFile::Browser;
    if (!args.empty() && args[0] == "--dup") {
      file = browse::MaskFile::Duplicate;
      ++i;
    }
    const std::size_t rest = args.size() - i;
    if (rest == 0) return List(ctx, file);
    if (rest != 2) return Usage(ctx, "mode, add, remove のどれか 1 つと、その値を指定してください");
    const std::string& action = args[i];
    const std::string& value = args[i + 1];
    if (action == "mode") {
      if (value.size() != 1 || value[0] < '1' || value[0] > '3') {
        return Usage(ctx, "モードは 1, 2, 3 のどれかです: " + Shown(value));
      }
      if (catalog::Status s = browse::SavePatternMode(ctx.store, file, value[0] - '0'); !s) return Fail(ctx, Shown(s.error));
      return kExitOk;
    }
    if (action == "add") {
      catalog::Status s = browse::AppendPattern(ctx.store, file, value);
      if (s.kind == catalog::StoreError::BadName) return Usage(ctx, Shown(s.error));
      if (!s) return Fail(ctx, Shown(s.error));
      return kExitOk;
    }
    if (action == "remove") {
      int removed = 0;
      if (catalog::Status s = browse::RemovePattern(ctx.store, file, value, removed); !s) return Fail(ctx, Shown(s.error));
      if (removed == 0) {
        return Fail(ctx, "パターン \"" + Shown(value) + "\" は " + browse::MaskFileName(file) + " にありません");
      }
      return kExitOk;
    }
    return Usage(ctx, "知らない引数です: " + Shown(action));
  }

 private:
  int List(Context& ctx, browse::MaskFile file) const {
    browse::PatternList list;
    if (catalog::Status s = browse::ReadPatternList(ctx.store, file, list); !s) return Fail(ctx, Shown(s.error));
    ctx.out << "モード " << list.mode << ": " << browse::ModeCaption(file, list.mode) << '\n';
    for (const auto& p : list.patterns) ctx.out << Shown(p) << '\n';
    return kExitOk;
  }
};

REGISTER_COMMAND(MasksCommand, 45);

}  // namespace
}  // namespace vu::cli
