// zumora genres: the genres of the index, each once.
#include "cli/command.h"

namespace vu::cli {
namespace {

// Prints the distinct genres one a line, in the order the store hands them over, without sorting.
// It refuses every argument, and a failed read ends it before any output.
class GenresCommand : public Command {
 public:
  std::string_view name() const override { return "genres"; }
  std::string_view args() const override { return ""; }
  std::string_view summary() const override { return "ジャンルの一覧 (初めて現れた順)"; }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (!args.empty()) return Usage(ctx, "引数は要りません");
    std::vector<std::string> genres;
    if (catalog::Status s = ctx.store.DistinctGenres(genres); !s) return Fail(ctx, s);
    // Shown keeps a control character in a genre from splitting its line.
    for (const auto& g : genres) ctx.out << Shown(g) << '\n';
    return kExitOk;
  }
};

REGISTER_COMMAND(GenresCommand, 20);

}  // namespace
}  // namespace vu::cli
