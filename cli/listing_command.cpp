// zumora listing [--cp932] [-o FILE] DISK [PATH]: the text listing of one
// directory that the disk browser's "テキストファイル" writes, its files
// ordered by name as the browser's list first shows them.
#include "cli/command.h"

#include <algorithm>

#include "browse/listing_export.h"
#include "platform/text/code_unit_order.h"

namespace vu::cli {
namespace {

// The browser's path of a directory: "Root" for "\", "Root\DOS\BIN" for
// "\DOS\BIN\".
std::string BrowserPath(std::string_view catalog_path) {
  if (catalog_path.ends_with('\\')) catalog_path.remove_suffix(1);
  return "Root" + std::string(catalog_path);
}

class ListingCommand : public Command {
 public:
  std::string_view name() const override { return "listing"; }
  std::string_view args() const override { return "[--masks] [--cp932] [-o FILE] DISK [PATH]"; }
  std::string_view summary() const override { return "ディレクトリ PATH のファイル一覧をテキストの形で (ファイル名順)"; }
  std::string_view details() const override {
    return "ディスクブラウザの「テキストファイル」と同じ一覧です。PATH は ls と同じ形です。\n"
           "  --masks   ブラウザの表示マスク (kankyo.dat) で表示されるファイルだけにします\n"
           "  -o FILE   FILE に Shift_JIS (CR LF) で書きます (一時ファイルに書いてから置き換えます)\n"
           "  --cp932   同じバイト列を標準出力に出します\n"
           "どちらもなければ標準出力に UTF-8 で、制御文字は \\xNN の形で出します。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    std::vector<std::string> operands;
    std::string file;
    bool to_file = false, cp932 = false, masked = false;
    const std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
      const std::string& a = args[i];
      if (a == "--cp932") {
        cp932 = true;
      } else if (a == "--masks") {
        masked = true;
      } else if (a == "-o" && i + 1 < args.size() && !to_file) {
        file = args[++i];
        to_file = true;
      } else {
        return false;
      }
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (operands.empty() || operands.size() > 2) return Usage(ctx, "ディスク名と、必要ならディレクトリを指定してください");
    if (to_file && cp932) return Usage(ctx, "-o と --cp932 は一緒に使えません");
    if (to_file && file.empty()) return Usage(ctx, "-o のファイル名が空です");

    DirectoryFiles dir;
    int status = kExitOk;
    if (!LoadDirectory(ctx, operands[0], operands.size() > 1 ? operands[1] : "", dir, status)) return status;
    if (masked && !ApplyBrowserMasks(ctx, dir, status)) return status;
    std::vector<browse::BrowserRow> rows;
    rows.reserve(dir.files.size());
    for (auto& r : dir.files) rows.push_back({std::move(r.Name), std::move(r.Title)});
    std::stable_sort(rows.begin(), rows.end(), [](const browse::BrowserRow& a, const browse::BrowserRow& b) {
      return text::CodeUnitLess(a.name, b.name);
    });
    // On the terminal the names are whole; the file and --cp932 keep the
    // listing's column of 18 characters.
    const std::string text =
        browse::DirectoryListing(dir.entry.Name, BrowserPath(dir.path), rows, !to_file && !cp932);

    if (to_file) {
      if (catalog::Status s = browse::WriteListingFile(file, text); !s) return Fail(ctx, Shown(s.error));
    } else if (cp932) {
      ctx.out << browse::ListingFileBytes(text);
    } else {
      // One terminal line per listing line; a CR or LF inside a name shows
      // as \x0D or \x0A like every other control.
      std::string_view rest = text;
      for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(end + 2)) {
        ctx.out << Shown(rest.substr(0, end)) << '\n';
      }
    }
    if (!ctx.out) return Fail(ctx, "標準出力に書けません");
    return kExitOk;
  }
};

REGISTER_COMMAND(ListingCommand, 45);

}  // namespace
}  // namespace vu::cli
