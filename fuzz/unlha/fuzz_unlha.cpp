// Header reading and the "x" path over arbitrary bytes: every member is
// listed, tested and extracted into a scratch folder, which is emptied
// after each input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "unlha/byte_source.h"
#include "unlha/extract.h"
#include "unlha/listing.h"

namespace {

const std::string& Scratch() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz-unlha-XXXXXX").string();
    return std::string(::mkdtemp(tmpl.data()));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vu::unlha;
  MemorySource src(data, size);
  std::vector<MemberInfo> members;
  ListArchive(src, members);
  FormatListing(members);
  TestArchive(src);
  const std::string& dir = Scratch();
  std::string dest = dir + "/dest";
  std::filesystem::create_directories(dest);
  ExtractArchive(src, dest, {});
  // Nothing may appear beside the destination.
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "dest") std::abort();
  std::error_code ec;
  std::filesystem::remove_all(dest, ec);
  return 0;
}
