// The -lh5- encoder over arbitrary bytes: what it packs must decode back to
// the same bytes with the same CRC. An input whose first byte is odd is
// repeated past one block, so long matches and block ends are reached too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/unlha/test_util.h"
#include "unlha/crc16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vu::unlha;
  std::string input(reinterpret_cast<const char*>(data), size);
  if (size > 1 && (data[0] & 1)) {
    while (input.size() < 40000) input.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  }
  Lh5Result res;
  const std::string packed = testing::Lh5Pack(input, &res);
  if (res.bytes_in != input.size() || res.crc != Crc16(0, input.data(), input.size())) std::abort();
  if (input.empty()) return 0;
  std::string out;
  if (testing::Lh5Unpack(packed, input.size(), res.crc, out) != 0 || out != input) std::abort();
  return 0;
}
