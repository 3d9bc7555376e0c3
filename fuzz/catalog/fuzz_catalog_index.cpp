// The index parser over arbitrary bytes: no crash, and every entry it
// accepts formats to lines that parse back to the same entry count.
#include "catalog/records.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<vu::catalog::IndexEntry> entries;
  bool tail_clean = false;
  if (!vu::catalog::ParseIndex(bytes, entries, &tail_clean)) return 0;
  std::string formatted;
  std::size_t formattable = 0;
  for (const auto& e : entries) {
    if (e.raw.empty()) std::abort();
    if (vu::catalog::FormatDiskEntry(e.entry, formatted)) ++formattable;
  }
  std::vector<vu::catalog::IndexEntry> again;
  if (!vu::catalog::ParseIndex(formatted, again) || again.size() != formattable) std::abort();
  return 0;
}
