// zumora import DIR [--genre G] [--title T]: takes an exported disk folder
// into the catalog as "データ取得" does. G and T replace base.dat's genre
// and name, with the registration's checks and messages.
#include "cli/command.h"

#include "catalog/disk_exchange.h"

namespace vu::cli {
namespace {

// Turns the words into one folder and two optional replacements, lets ImportDisk do all the
// checking and writing, and reports either its notice or the counts of the entry it filled in.
class ImportCommand : public Command {
 public:
  std::string_view name() const override { return "import"; }
  std::string_view args() const override { return "DIR [--genre G] [--title T]"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "書き出されたディスクのフォルダ DIR をカタログに取り込む"; }
  std::string_view details() const override {
    return "DIR には base.dat、file.dat と dir.dat が要ります。三つとも調べてから書き込むので、\n"
           "断られたときは何も変わりません。--genre と --title は base.dat のジャンルと名前の代わりです。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    catalog::ImportOptions options;
    std::vector<std::string> operands;
    const std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
      const std::string& a = args[i];
      // Refuses an unknown option and one that is the last word, having no value. The next word is
      // taken as the value whatever it looks like, so `--genre --title` sets the genre to
      // "--title"; a repeated option replaces the earlier value.
      if ((a != "--genre" && a != "--title") || i + 1 == args.size()) return false;
      (a == "--genre" ? options.genre : options.title) = args[++i];
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (operands.size() > 1) return Usage(ctx, "DIR は一つだけです");
    if (operands.empty()) return Usage(ctx, "DIR が要ります");
    const std::string& dir = operands.front();

    catalog::DiskEntry entry;
    // A returned value is the failure; an empty one means the import was done.
    if (auto f = catalog::ImportDisk(ctx.store, dir, options, &entry)) {
      std::string text = NoticeText(f->notice);
      // Only a name already in use can be answered with --title, so other refusals go without the
      // hint.
      if (f->kind == catalog::ExchangeFailure::Kind::NameTaken) text += "\n別の名前で取り込むには --title を付けてください";
      return Fail(ctx, text);
    }
    ctx.out << Shown(entry.Name) << ": " << entry.DirCount << " ディレクトリ、" << entry.FileCount
            << " ファイルを取り込みました (ジャンル " << Shown(entry.Genre) << ")\n";
    return kExitOk;
  }
};

REGISTER_COMMAND(ImportCommand, 85);

}  // namespace
}  // namespace vu::cli
