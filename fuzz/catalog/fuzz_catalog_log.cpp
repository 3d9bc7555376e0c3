// The log reader over arbitrary bytes: the first byte places a block
// boundary and sets the size of the pieces the log is also read in, side
// by side. Whatever the split, the reader must hand its sink the same
// libraries and file lines as the whole log fed at once, and every file
// line must give a record the catalog can encode, the same bytes straight
// from the line as through UTF-8.
#include "catalog/log_pieces.h"
#include "catalog/log_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class Events : public vu::catalog::LogSink {
 public:
  void StartLibrary(const std::string& name) override { text += "L" + name + "\n"; }
  void FileLine(const vu::catalog::LogFileLine& line) override {
    if (line.date.size() != 8 || line.size < 0 || line.size > 9999999) std::abort();
    char bytes[vu::catalog::kFileRecordSize];
    if (!vu::catalog::EncodeFileRecord(vu::catalog::LogRecord(line), bytes)) std::abort();
    char direct[vu::catalog::kFileRecordSize];
    if (!vu::catalog::EncodeLogRecord(line, direct) || std::string_view(direct, sizeof direct) != std::string_view(bytes, sizeof bytes)) {
      std::abort();
    }
    text += "F" + std::string(bytes, sizeof bytes) + "\n";
  }
  std::string text;
};

std::string Read(std::string_view log, std::size_t split, std::uint64_t& lines) {
  Events events;
  vu::catalog::LogReader reader(events);
  reader.Feed(log.substr(0, split));
  reader.Feed(log.substr(split));
  reader.End();
  lines = reader.lines();
  return events.text;
}

std::string ReadInPieces(std::string_view log, std::size_t piece, std::uint64_t& lines) {
  Events events;
  vu::catalog::LogReader reader(events);
  auto read_at = [log](std::uint64_t offset, char* buffer, std::size_t size) -> long {
    if (offset >= log.size()) return 0;
    const std::size_t n = std::min(size, log.size() - offset);
    std::memcpy(buffer, log.data() + offset, n);
    return static_cast<long>(n);
  };
  vu::catalog::ReadLogPieces(log.size(), read_at, {piece, 2}, [&](const vu::catalog::LogItems& items) {
    reader.TakeUntil(items, [] { return false; });
    return true;
  });
  reader.End();
  lines = reader.lines();
  return events.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
  std::uint64_t whole_lines = 0, split_lines = 0;
  const std::string whole = Read(log, log.size(), whole_lines);
  const std::string split = Read(log, data[0] % (log.size() + 1), split_lines);
  if (whole != split || whole_lines != split_lines) std::abort();
  std::uint64_t piece_lines = 0;
  if (ReadInPieces(log, data[0] % 61 + 1, piece_lines) != whole || piece_lines != whole_lines) std::abort();
  return 0;
}
