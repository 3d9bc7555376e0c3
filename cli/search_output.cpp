#include "cli/search_output.h"

namespace vu::cli {

std::string ParseSearchArgs(const std::vector<std::string>& args, std::vector<std::string>& operands, int& threads,
                            const std::function<bool(std::size_t& i)>& option) {
  std::string bad_threads;
  std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
    if (args[i] != "--threads" || i + 1 == args.size()) return option(i);
    const std::string& v = args[++i];
    const bool number = !v.empty() && v.size() <= 3 && v.find_first_not_of("0123456789") == std::string::npos;
    threads = number ? std::stoi(v) : 0;
    if ((threads < 1 || threads > 256) && bad_threads.empty()) bad_threads = "--threads は 1 から 256 までの数です: " + Shown(v);
    return true;
  });
  return bad_threads.empty() ? bad : bad_threads;
}

namespace {

// Shown(text) appended; most cells have nothing to escape and go as they are.
void AppendShown(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == 0xC2) {
      out += Shown(text);
      return;
    }
  }
  out += text;
}

}  // namespace

void RowPrinter::Print(const std::vector<search::SearchRow>& rows) {
  for (const auto& r : rows) Print(r.name, r.disk, r.directory, r.title);
}

void RowPrinter::Print(std::string_view name, std::string_view disk, std::string_view directory, std::string_view title) {
  AppendShown(buffer_, name);
  buffer_ += '\t';
  AppendShown(buffer_, disk);
  buffer_ += '\t';
  AppendShown(buffer_, directory);
  buffer_ += '\t';
  AppendShown(buffer_, title);
  buffer_ += '\n';
  if (buffer_.size() >= (1 << 20)) Flush();
}

void RowPrinter::Flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

int FinishRows(RowPrinter& printer, Context& ctx, std::string_view command, const std::vector<search::DiskFault>& faults) {
  printer.Flush();
  ctx.out.flush();
  int status = kExitOk;
  if (!ctx.out) {
    ctx.err << "zumora: " << command << ": 標準出力に書けません\n";
    status = kExitFailure;
  }
  for (const auto& f : faults) {
    ctx.err << "zumora: " << command << ": " << Shown(f.disk) << ": " << Shown(f.reason) << "\n";
    status = kExitFailure;
  }
  return status;
}

}  // namespace vu::cli
