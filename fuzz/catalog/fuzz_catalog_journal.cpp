// The change journal's decoder over arbitrary bytes: it must end with a
// journal or a refusal, and whatever it accepts must encode and decode
// back to the same journal, so recovery acts on exactly what was written.
//
// Each input is read twice: as it is, and with its sum line made right, so
// that the fuzzer gets past the checksum to the lines behind it.
#include "catalog/catalog_store.h"
#include "catalog/journal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace vu::catalog;

void Check(std::string_view bytes) {
  Journal j;
  Status s = DecodeJournal(bytes, j);
  if (!s) {
    if (s.kind != StoreError::Damaged || !(j == Journal{})) std::abort();
    return;
  }
  // Every name it let through is one folder of the data directory.
  for (const std::string* name : {&j.disk, &j.new_name, &j.temp}) {
    if (!name->empty() && !CheckDiskName(*name)) std::abort();
  }
  for (const auto& p : j.pairs) {
    if (!CheckDiskName(p.disk) || !CheckDiskName(p.temp)) std::abort();
  }
  Journal again;
  if (!DecodeJournal(EncodeJournal(j), again) || !(again == j)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Check(input);

  std::string body(input);
  if (std::size_t at = body.rfind("\nsum "); at != std::string::npos) body.resize(at + 1);
  if (body.empty() || body.back() != '\n') body += '\n';
  char sum[24];
  std::snprintf(sum, sizeof sum, "sum %08x\n", static_cast<unsigned>(Crc32(body)));
  Check(body + sum);
  return 0;
}
