// What zumora search and zumora dupes share: "--threads N" and the rows
// they print.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "search/search_types.h"

namespace vu::cli {

// The number of "--threads N", or nullopt when it is not a number from 1
// to 256.
std::optional<int> ThreadCount(const std::string& value);

// Rows as tab-separated lines, made safe for a terminal, written in large
// pieces.
class RowPrinter {
 public:
  explicit RowPrinter(std::ostream& out) : out_(out) {}
  ~RowPrinter() { Flush(); }
  void Print(const std::vector<search::SearchRow>& rows);
  void Flush();

 private:
  std::ostream& out_;
  std::string buffer_;
};

// Flushes `printer`, then names each fault on the error stream after
// "zumora: COMMAND: "; kExitFailure when there is one or the output failed.
int FinishRows(RowPrinter& printer, Context& ctx, std::string_view command, const std::vector<search::DiskFault>& faults);

}  // namespace vu::cli
