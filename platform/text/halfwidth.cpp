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

// Appends the half-width form of `c` that ICU gives, when every character of
// it is a single byte in code page 932; otherwise `c` itself.
void AppendNarrowByIcu(char32_t c, std::string& out) {
  icu::Transliterator* narrow = Narrow();
  icu::UnicodeString u(static_cast<UChar32>(c));
  if (narrow) narrow->transliterate(u);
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

// `shortcuts`: the ranges whose forms are known without asking ICU, whose
// transliterator costs some 20 ms to build.
std::string Convert(std::string_view utf8, bool shortcuts) {
  std::u32string in = DecodeUtf8Lossless(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : in) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xDC80 && c <= 0xDCFF) {  // an invalid byte, kept as it was
      out.push_back(static_cast<char>(c - 0xDC00));
    } else if (c == 0x309B || c == 0x309C) {
      // The katakana voicing marks as separate symbols, which ICU leaves alone.
      AppendUtf8(c == 0x309B ? 0xFF9E : 0xFF9F, out);
    } else if (shortcuts && c >= 0xFF01 && c <= 0xFF5E) {  // full-width ASCII
      out.push_back(static_cast<char>(c - 0xFEE0));
    } else if (shortcuts && c == 0x3000) {  // the ideographic space
      out.push_back(' ');
    } else if (shortcuts && (c < 0x3001 || c > 0x30FF)) {
      // Outside the kana and their punctuation no character has a form
      // that is a single byte in the code page.
      AppendUtf8(c, out);
    } else {
      AppendNarrowByIcu(c, out);
    }
  }
  return out;
}

}  // namespace

std::string ToHalfWidth(std::string_view utf8) { return Convert(utf8, /*shortcuts=*/true); }

std::string ToHalfWidthByIcu(std::string_view utf8) { return Convert(utf8, /*shortcuts=*/false); }

}  // namespace vu::text
