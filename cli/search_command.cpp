// zumora search [--title] PATTERN [DISK...]: the rows the search window
// lists, one a line, the cells file name, disk, directory and title
// separated by tabs.
#include "cli/command.h"
#include "cli/search_output.h"

#include "search/name_search.h"
#include "search/search_disks.h"

namespace vu::cli {
namespace {

class SearchCommand : public Command {
 public:
  std::string_view name() const override { return "search"; }
  std::string_view args() const override { return "[--title] [--threads N] PATTERN [DISK...]"; }
  std::string_view summary() const override { return "ファイル名 (--title: タイトル) がパターンに合うファイルを探す"; }
  std::string_view details() const override {
    return "ファイル名検索と同じ結果を、1 行に 1 件、ファイル名・ディスク名・ディレクトリ・タイトルを\n"
           "タブで区切って出します。大文字と小文字は区別しません。\n"
           "DISK を省けばすべてのディスクを、どの順に指定してもカタログ画面の一覧の順に探します。\n"
           "  --title      タイトルで探します\n"
           "  --threads N  読むスレッドの数 (省略時はプロセッサの数)\n"
           "読めないディスクがあれば、読めた分を出してから理由を標準エラーに出し、1 で終わります。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    search::NameSearchRequest request;
    std::vector<std::string> operands;
    // ParseSearchArgs deals with --threads itself and asks this function about the other options.
    const std::string bad = ParseSearchArgs(args, operands, request.threads, [&](std::size_t& i) {
      if (args[i] != "--title") return false;
      request.field = search::SearchField::Title;
      return true;
    });
    if (!bad.empty()) return Usage(ctx, bad);
    if (operands.empty()) return Usage(ctx, "パターンを指定してください");
    // The pattern is copied out before the erase below, which leaves only the disk names in
    // operands. With "search *.TXT A B" those are A and B.
    request.pattern = operands.front();
    if (std::string why = search::SearchPatternProblem(request.pattern); !why.empty()) return Usage(ctx, Shown(why));
    operands.erase(operands.begin());
    // The names become request.disks here. An empty list stands for every disk, and the order
    // typed does not matter, as the help says.
    if (catalog::Status s = search::ChooseDisks(ctx.store, operands, request.disks); !s) return Fail(ctx, Shown(s.error));

    std::unique_ptr<search::NameSearch> search;
    // The request is moved into the search and must not be read after this. A failure to start is
    // answered as wrong usage, unlike the failure to choose disks above.
    if (catalog::Status s = search::NameSearch::Start(ctx.store, std::move(request), search); !s) {
      return Usage(ctx, Shown(s.error));
    }
    return PrintAllRows(*search, ctx, name());
  }
};

REGISTER_COMMAND(SearchCommand, 60);

}  // namespace
}  // namespace vu::cli
