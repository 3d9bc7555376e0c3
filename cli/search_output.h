// What zumora search and zumora dupes share: "--threads N" and the rows
// they print.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "search/search_types.h"

namespace vu::cli {

// The words after the command: operands, "--", "--threads N" (1 to 256),
// and the command's own options, which `option(i)` takes (moving `i` past a
// value) or refuses (false). The usage error, or "" when they are good.
std::string ParseSearchArgs(const std::vector<std::string>& args, std::vector<std::string>& operands, int& threads,
                            const std::function<bool(std::size_t& i)>& option);

// Rows as tab-separated lines, made safe for a terminal, written in large
// pieces: to `out` as they fill, or, without one, kept until WriteTo (a
// part of the rows printed by a thread of its own, written in its turn).
class RowPrinter {
 public:
  explicit RowPrinter(std::ostream& out);
  RowPrinter();
  ~RowPrinter() { Flush(); }
  void Print(const std::vector<search::SearchRow>& rows);
  void Print(std::string_view name, std::string_view disk, std::string_view directory, std::string_view title);
  void Flush();
  // The rows kept, written to `out` and let go.
  void WriteTo(std::ostream& out);

 private:
  static constexpr std::size_t kBuffer = std::size_t{1} << 20;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  void Put(std::string_view bytes);
  void Put(char c) {
    if (size_ == kBuffer) Flush();
    buffer_[size_++] = c;
  }
  void PutShown(std::string_view text);
  std::ostream* out_;  // null: blocks are kept
  std::unique_ptr<char[]> buffer_;  // kBuffer bytes, the first size_ waiting
  std::size_t size_ = 0;
  std::vector<Block> kept_;
};

// Flushes `printer`, then names each fault on the error stream after
// "zumora: COMMAND: "; kExitFailure when there is one or the output failed.
int FinishRows(RowPrinter& printer, Context& ctx, std::string_view command, const std::vector<search::DiskFault>& faults);

// Every row of `search` (NameSearch or DuplicateSearch) printed as it
// comes, then its faults; the exit status.
template <class Search>
int PrintAllRows(Search& search, Context& ctx, std::string_view command) {
  RowPrinter printer(ctx.out);
  for (;;) {
    search::SearchStep step = search.Step(4096, std::chrono::milliseconds(50));
    printer.Print(step.rows);
    if (step.finished) break;
  }
  return FinishRows(printer, ctx, command, search.faults());
}

}  // namespace vu::cli
