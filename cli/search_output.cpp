/*
 * Reads the arguments of a search and prints its rows as tab-separated lines through a block
 * buffer. Each cell is checked for characters that need escaping, then gathered in the buffer. A
 * printer made with a stream writes full blocks to it, while one made without keeps them in memory
 * until WriteTo sends them out in order. FinishRows comes last: it flushes and turns write errors
 * and unreadable disks into the exit code.
 */
#include "cli/search_output.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vu::cli {

std::string ParseSearchArgs(const std::vector<std::string>& args, std::vector<std::string>& operands, int& threads,
                            const std::function<bool(std::size_t& i)>& option) {
  std::string bad_threads;
  std::string bad = ParseOptions(args, operands, [&](std::size_t& i) {
    // A "--threads" with nothing after it is not taken here but offered to the caller's option
    // function.
    if (args[i] != "--threads" || i + 1 == args.size()) return option(i);
    const std::string& v = args[++i];
    const bool number = !v.empty() && v.size() <= 3 && v.find_first_not_of("0123456789") == std::string::npos;
    // Three digits at most keep stoi from throwing. "abc" and "1000" become 0, which the range
    // check below refuses just like "257".
    threads = number ? std::stoi(v) : 0;
    if ((threads < 1 || threads > 256) && bad_threads.empty()) bad_threads = "--threads は 1 から 256 までの数です: " + Shown(v);
    return true;
  });
  // A bad thread count wins over ParseOptions' own complaint, and the first bad count is the one
  // kept.
  return bad_threads.empty() ? bad : bad_threads;
}

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
// Subtracting 1 sets the high bit of a zero byte, and ~w drops bytes that had it already: 0x00
// gives 0xFF & 0xFF & 0x80 = 0x80, 0x41 gives 0x40 & 0xBE & 0x80 = 0. A borrow can mark only bytes
// above a real zero, so the yes or no stays right.
bool HasZeroByte(std::uint64_t w) { return ((w - kEachByte) & ~w & kHighBits) != 0; }

bool NeedsShowing(unsigned char c) { return c < 0x20 || c == 0x7F || c == 0xC2; }

// Whether Shown would change `text`: a control character, or 0xC2, which
// begins those of the C1 set. Eight bytes at a time, for most cells have
// none.
bool NeedsShowing(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    // Copied because text may start at an address not aligned for a 64-bit read.
    std::memcpy(&w, p, sizeof w);
    // The first test finds bytes below 0x20 in the same way: a tab gives 0xE9 & 0xF6 & 0x80 =
    // 0x80. The XORs turn 0x7F and 0xC2 into zero bytes.
    if (((w - 0x20 * kEachByte) & ~w & kHighBits) != 0 || HasZeroByte(w ^ (0x7F * kEachByte)) ||
        HasZeroByte(w ^ (0xC2 * kEachByte))) {
      return true;
    }
  }
  for (; n > 0; ++p, --n) {
    if (NeedsShowing(static_cast<unsigned char>(*p))) return true;
  }
  return false;
}

}  // namespace

RowPrinter::RowPrinter(std::ostream& out) : out_(&out), buffer_(std::make_unique_for_overwrite<char[]>(kBuffer)) {}

RowPrinter::RowPrinter() : out_(nullptr), buffer_(std::make_unique_for_overwrite<char[]>(kBuffer)) {}

void RowPrinter::Print(const std::vector<search::SearchRow>& rows) {
  for (const auto& r : rows) Print(r.name, r.disk, r.directory, r.title);
}

void RowPrinter::Print(std::string_view name, std::string_view disk, std::string_view directory, std::string_view title) {
  PutShown(name);
  Put('\t');
  PutShown(disk);
  Put('\t');
  PutShown(directory);
  Put('\t');
  PutShown(title);
  Put('\n');
}

void RowPrinter::Put(std::string_view bytes) {
  // size_ never exceeds kBuffer, so the subtraction cannot wrap. Flushing first keeps the bytes in
  // order.
  if (bytes.size() > kBuffer - size_) {
    Flush();
    if (bytes.size() > kBuffer) {
      if (out_) {
        out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      } else {
        // The bytes are copied, for they may belong to the temporary string PutShown passes.
        kept_.push_back({std::make_unique_for_overwrite<char[]>(bytes.size()), bytes.size()});
        std::memcpy(kept_.back().bytes.get(), bytes.data(), bytes.size());
      }
      return;
    }
  }
  std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void RowPrinter::PutShown(std::string_view text) {
  if (NeedsShowing(text)) {
    Put(Shown(text));
  } else {
    Put(text);
  }
}

void RowPrinter::Flush() {
  if (size_ == 0) return;
  if (out_) {
    out_->write(buffer_.get(), static_cast<std::streamsize>(size_));
  } else {
    // The full block is kept as it is, and a fresh one takes its place.
    kept_.push_back({std::exchange(buffer_, std::make_unique_for_overwrite<char[]>(kBuffer)), size_});
  }
  size_ = 0;
}

// The flush moves the partly filled buffer behind the kept blocks. Clearing them keeps a second
// call from writing the same rows again.
void RowPrinter::WriteTo(std::ostream& out) {
  Flush();
  for (const Block& b : kept_) out.write(b.bytes.get(), static_cast<std::streamsize>(b.size));
  kept_.clear();
}

int FinishRows(RowPrinter& printer, Context& ctx, std::string_view command, const std::vector<search::DiskFault>& faults) {
  printer.Flush();
  // Flushed before the test below, so that a write that fails only now is still noticed.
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
