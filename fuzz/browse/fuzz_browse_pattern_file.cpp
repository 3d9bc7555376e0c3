// A mask file over arbitrary bytes: it opens as a list or as a refusal that
// leaves the list empty; every pattern of a list it opens compiles; and the
// file as saving the mode rewrites it opens as the same patterns.
#include "browse/pattern_list.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vu::browse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  PatternList list;
  vu::catalog::Status s = ParsePatternFile(input, list);
  if (!s) {
    if (s.kind != vu::catalog::StoreError::Damaged || list.mode != kModeAll || !list.patterns.empty()) std::abort();
    return 0;
  }
  if (list.mode < kModeAll || list.mode > kModeExcept) std::abort();
  MaskSet set;
  if (!MaskSet::Compile(list.patterns, set) || set.size() != list.patterns.size()) std::abort();
  (void)set.MatchesAny("README.TXT");

  PatternList again;
  if (!ParsePatternFile(PatternFileWithMode(input, kModeExcept), again)) std::abort();
  if (again.mode != kModeExcept || again.patterns != list.patterns) std::abort();
  return 0;
}
