// wide.dat over arbitrary bytes: a file the view accepts can be read
// record by record within its bounds, and what it holds encodes again into
// a file that opens to the same disk.
#include "catalog/wide_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vu::catalog;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WideView view;
  if (!view.Open(bytes)) {
    if (view.file_count() != 0 || view.dir_count() != 0) std::abort();
    return 0;
  }
  const WideDisk disk = view.Whole();
  std::string again;
  if (!EncodeWideFile(disk, view.legacy(), again)) std::abort();
  WideView reopened;
  if (!reopened.Open(again) || reopened.Whole() != disk) std::abort();
  return 0;
}
