// The searches' test of a record field on code page 932 bytes against the
// record decoder: for any name field, its length and a pattern, the folded
// characters are those of the decoded name upper-cased, and the pattern
// fits the one exactly when it fits the other.
//
// Input: one byte of the length, one of the pattern's size, the pattern
// (UTF-8), then the field's bytes.
#include "catalog/records.h"
#include "platform/text/like.h"
#include "platform/text/upper.h"
#include "platform/text/utf8.h"
#include "search/folded_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int len = data[0];
  const std::size_t pattern_size = std::min<std::size_t>(data[1], size - 2);
  const std::string pattern(reinterpret_cast<const char*>(data + 2), pattern_size);
  const std::size_t field_size = std::min<std::size_t>(size - 2 - pattern_size, vu::catalog::kNameField);

  char record[vu::catalog::kFileRecordSize];
  std::memset(record, ' ', vu::catalog::kNameField);
  std::memset(record + vu::catalog::kNameField, 0, sizeof record - vu::catalog::kNameField);
  std::memcpy(record, data + 2 + pattern_size, field_size);
  record[150] = static_cast<char>(len);
  vu::catalog::FileRecord decoded;
  if (!vu::catalog::DecodeFileRecord(record, decoded)) std::abort();

  char32_t folded[vu::search::kMaxFieldChars];
  const std::size_t n = vu::search::FoldField(std::string_view(record, vu::catalog::kNameField), len, folded);
  const std::u32string want = vu::DecodeUtf8Lossless(vu::text::ToUpper(decoded.Name));
  if (std::u32string_view(folded, n) != want) std::abort();

  if (auto like = vu::LikePattern::Compile(vu::text::ToUpper(pattern))) {
    if (like->Matches(std::u32string_view(folded, n)) != like->Matches(vu::text::ToUpper(decoded.Name))) std::abort();
  }
  return 0;
}
