// The log reader over arbitrary bytes: the first byte places a block
// boundary. Whatever the split, the reader must hand its sink the same
// libraries and file lines as the whole log fed at once, and every file
// line must give a record the catalog can encode, the same bytes straight
// from the line as through UTF-8.
#include "catalog/log_reader.h"

#include <cstdint>
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
  std::uint64_t whole_lines = 0, split_lines = 0;
  const std::string whole = Read(log, log.size(), whole_lines);
  const std::string split = Read(log, data[0] % (log.size() + 1), split_lines);
  if (whole != split || whole_lines != split_lines) std::abort();
  return 0;
}
