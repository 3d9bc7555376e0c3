#include "platform/text/halfwidth.h"

#include "platform/text/utf8.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace vu::text {
namespace {

// ICU's transliterator is costly to build and not shareable across threads.
icu::Transliterator* Narrow() {
  thread_local std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> tr(
        icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, err));
    if (U_FAILURE(err)) tr.reset();
    return tr;
  }();
  return t.get();
}

// Code page 932's single bytes are ASCII (0x00-0x7F) and the half-width
// katakana block (0xA1-0xDF, U+FF61-U+FF9F).
bool IsSingleByteInCp932(char32_t cp) { return cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F); }

}  // namespace

std::string ToHalfWidth(std::string_view utf8) {
  std::u32string in = DecodeUtf8Lossless(utf8);
  icu::Transliterator* narrow = Narrow();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) {  // an invalid byte, kept as it was
      out.push_back(static_cast<char>(c - 0xDC00));
      continue;
    }
    // The katakana voicing marks as separate symbols, which ICU leaves alone.
    if (c == 0x309B || c == 0x309C) {
      AppendUtf8(c == 0x309B ? 0xFF9E : 0xFF9F, out);
      continue;
    }
    icu::UnicodeString u(static_cast<UChar32>(c));
    if (narrow) narrow->transliterate(u);
    // Take ICU's form only when every character of it is a single byte in
    // code page 932; otherwise the character has no half-width form there.
    bool single = u.length() > 0;
    for (int32_t k = 0; single && k < u.length(); k = u.moveIndex32(k, 1)) {
      single = IsSingleByteInCp932(static_cast<char32_t>(u.char32At(k)));
    }
    if (single && !(u.length() == 1 && u.char32At(0) == static_cast<UChar32>(c))) {
      u.toUTF8String(out);
    } else {
      AppendUtf8(c, out);
    }
  }
  return out;
}

}  // namespace vu::text
