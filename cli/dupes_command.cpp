// zumora dupes [--options FILE] [DISK...]: the rows the duplicate search
// lists, groups of equal names in the order of their first occurrence, one
// row a line as zumora search prints them.
#include "cli/command.h"
#include "cli/search_output.h"

#include "search/duplicate_search.h"
#include "search/search_disks.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace vu::cli {
namespace {

class DupesCommand : public Command {
 public:
  std::string_view name() const override { return "dupes"; }
  std::string_view args() const override { return "[--options FILE] [--threads N] [DISK...]"; }
  std::string_view summary() const override { return "2 回以上現れるファイル名をすべて出す (同名検索)"; }
  std::string_view details() const override {
    return "同名検索と同じ結果を、1 行に 1 件、ファイル名・ディスク名・ディレクトリ・タイトルを\n"
           "タブで区切って出します。名前は大文字と小文字、全角と半角も区別して比べます。\n"
           "DISK を省けばすべてのディスクを、カタログ画面の一覧の順に読みます。\n"
           "  --options FILE  同名検索のオプション (省略時はデータフォルダの kankyo5.dat)\n"
           "  --threads N     読むスレッドの数 (省略時はプロセッサの数)\n"
           "読めないディスクがあれば、読めた分で探してから理由を標準エラーに出し、1 で終わります。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    search::DuplicateSearchRequest request;
    std::vector<std::string> operands;
    std::optional<std::string> options;
    const std::string bad = ParseSearchArgs(args, operands, request.threads, [&](std::size_t& i) {
      if (args[i] != "--options" || i + 1 == args.size() || options) return false;
      options = args[++i];
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (options && options->empty()) return Usage(ctx, "--options のファイル名が空です");
    catalog::Status loaded = options ? search::LoadDuplicateOptionsFile(*options, request)
                                     : search::LoadDuplicateOptions(ctx.store, request);
    if (!loaded) return Fail(ctx, Shown(loaded.error));
    if (catalog::Status s = search::ChooseDisks(ctx.store, operands, request.disks); !s) return Fail(ctx, Shown(s.error));

    const std::size_t threads =
        request.threads > 0 ? static_cast<std::size_t>(request.threads) : std::max(1u, std::thread::hardware_concurrency());
    std::unique_ptr<search::DuplicateSearch> search = search::DuplicateSearch::Start(ctx.store, std::move(request));
    while (search->phase() == search::DuplicateSearch::Phase::Reading) search->Step(4096, std::chrono::milliseconds(50));
    // The rows listed by several threads at once, each part's kept by a
    // printer of its own, and written out in order after each round.
    auto parts = std::make_shared<std::vector<RowPrinter>>(threads);
    search->ListAll(
        threads,
        [&parts](std::size_t part, std::string_view n, std::string_view disk, std::string_view directory,
                 std::string_view title) { (*parts)[part].Print(n, disk, directory, title); },
        [&parts, &ctx] {
          for (RowPrinter& part : *parts) part.WriteTo(ctx.out);
        });
    RowPrinter printer(ctx.out);
    const int status = FinishRows(printer, ctx, name(), search->faults());
    // Its tables, parked workers and texts go with the process, where there
    // is one to end.
    if (ctx.left_at_exit) {
      ctx.left_at_exit->push_back(std::move(search));
      ctx.left_at_exit->push_back(std::move(parts));
    }
    return status;
  }
};

REGISTER_COMMAND(DupesCommand, 61);

}  // namespace
}  // namespace vu::cli
