/*
 * Turns text into upper-case code points so that searches can compare it without regard to case.
 * Field bytes are looked up one character at a time in a table built from the same converters the
 * slow route uses. The first character the table cannot answer abandons the lookup, and the whole
 * field is decoded again from its start. UTF-8 text takes a separate route, with a shortcut for
 * pure ASCII.
 */
#include "search/folded_text.h"

#include <array>
#include <memory>

#include "platform/text/cp932.h"
#include "platform/text/upper.h"
#include "platform/text/utf8.h"

namespace vu::search {
namespace {

constexpr char32_t kUnknown = 0xFFFFFFFF;

// What every single byte and double-byte pair decodes to, upper-cased, as
// one code point; kUnknown where it is not one plain character.
struct FoldTable {
  std::array<char32_t, 256> single{};
  std::array<char32_t, 65536> pair{};

  static char32_t OneFolded(std::string_view bytes) {
    std::string utf8 = text::Utf8FromCp932(bytes);
    std::u32string chars = DecodeUtf8Lossless(text::ToUpper(utf8));
    // Upper-casing that yields several characters, or the replacement character U+FFFD, cannot be
    // held as one entry.
    if (chars.size() != 1 || chars[0] == 0xFFFD) return kUnknown;
    return chars[0];
  }

  FoldTable() {
    single.fill(kUnknown);
    pair.fill(kUnknown);
    for (int b = 0; b < 256; ++b) {
      if (text::IsCp932LeadByte(static_cast<unsigned char>(b))) continue;
      const char byte = static_cast<char>(b);
      single[b] = OneFolded(std::string_view(&byte, 1));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!text::IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        // Bytes 0x83 0x41 land at index 0x8341; FoldField must compute the same index.
        pair[lead * 256 + trail] = OneFolded(std::string_view(bytes, 2));
      }
    }
  }
};

const FoldTable& Table() {
  // Built once, on the first call, even when several threads arrive together, and never freed.
  static const auto* table = new FoldTable;
  return *table;
}

std::size_t SlowFold(std::string_view field, std::size_t len, char32_t* out) {
  std::string utf8;
  const std::size_t got = text::AppendUtf8FromCp932(field, len, utf8);
  // A field that holds fewer characters than its length: its padding goes,
  // as the record decoder drops it.
  if (got < len) {
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
  }
  std::size_t n = 0;
  for (char32_t c : DecodeUtf8Lossless(text::ToUpper(utf8))) {
    if (n == kMaxFieldChars) break;
    out[n++] = c;
  }
  return n;
}

}  // namespace

void FoldText(std::string_view utf8, std::u32string& out) {
  out.clear();
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    // Most names: upper case without a round through the converters.
    for (char c : utf8) out.push_back(static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    return;
  }
  out = DecodeUtf8Lossless(text::ToUpper(text::ToCp932Forms(utf8)));
}

std::size_t FoldField(std::string_view field, int len, char32_t* out) {
  if (len <= 0) return 0;
  const FoldTable& t = Table();
  const std::size_t want = static_cast<std::size_t>(len);
  std::size_t i = 0, n = 0;
  // Each pass writes one code point and uses at least one byte, so the smaller of field.size() and
  // len must fit in `out`.
  while (i < field.size() && n < want) {
    const unsigned char b = static_cast<unsigned char>(field[i]);
    char32_t c;
    if (text::IsCp932LeadByte(b)) {
      if (i + 1 >= field.size()) return SlowFold(field, want, out);
      c = t.pair[b * 256 + static_cast<unsigned char>(field[i + 1])];
      i += 2;
    } else {
      c = t.single[b];
      i += 1;
    }
    // SlowFold writes from out[0] again, replacing what was gathered so far.
    if (c == kUnknown) return SlowFold(field, want, out);
    out[n++] = c;
  }
  // "AB" and two blanks give 2 with len 6, but 4 with len 4.
  if (n < want) {
    while (n > 0 && out[n - 1] == U' ') --n;
  }
  return n;
}

}  // namespace vu::search
