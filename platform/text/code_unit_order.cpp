#include "platform/text/code_unit_order.h"

#include <algorithm>
#include <cstddef>

#include "platform/text/utf8.h"

namespace vu::text {
namespace {

// The first UTF-16 code unit of a code point (its high surrogate past U+FFFF).
char32_t FirstUnit(char32_t cp) { return cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10); }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int CompareCodeUnits(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
  // Two ASCII bytes where the texts part: each is a whole character there.
  if (i < n && static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[i]) < 0x80) {
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  // The texts agree up to byte i. A byte that is not a continuation byte
  // always starts a character, so decoding both from the last place at or
  // before i where neither holds one reads the same characters up to the
  // first that differs. (A text that ends inside a sequence that the other
  // completes ends in an invalid byte, not in a shorter text.)
  auto continues = [](std::string_view s, std::size_t at) { return at < s.size() && IsContinuation(s[at]); };
  std::size_t at = i;
  while (at > 0 && (continues(a, at) || continues(b, at))) --at;
  for (;;) {
    if (at == a.size() || at == b.size()) return a.size() == b.size() ? 0 : (at == a.size() ? -1 : 1);
    std::size_t la = 0, lb = 0;
    char32_t ca = DecodeUtf8At(a, at, la);
    char32_t cb = DecodeUtf8At(b, at, lb);
    if (ca != cb) {
      char32_t ua = FirstUnit(ca), ub = FirstUnit(cb);
      // Two characters past U+FFFF with one high surrogate: the low ones
      // order as the code points do.
      if (ua == ub) return ca < cb ? -1 : 1;
      return ua < ub ? -1 : 1;
    }
    at += la;  // equal characters have equal lengths
  }
}

}  // namespace vu::text
