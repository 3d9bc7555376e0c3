/*
 * Converts between UTF-8 bytes and code points, with DecodeUtf8At holding the validity rules that
 * the whole-string decoder repeats over its input.
 */
#include "platform/text/utf8.h"

namespace vu {

char32_t DecodeUtf8At(std::string_view s, size_t i, size_t& length) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  length = 1;
  if (b < 0x80) return b;
  // Zero stands for a byte that cannot start a character: a continuation byte, or 0xF8 and up.
  size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  bool ok = len != 0 && i + len <= s.size();
  for (size_t k = 1; ok && k < len; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) ok = false;
    // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Reject overlong forms, surrogates and values past U+10FFFF.
  if (ok) {
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  }
  // The length is still 1 here, so decoding resumes at the very next byte. Real surrogates were
  // rejected above, so these values cannot clash with decoded text.
  if (!ok) return 0xDC00 + b;
  length = len;
  return cp;
}

std::u32string DecodeUtf8Lossless(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t len = 1;
    out.push_back(DecodeUtf8At(s, i, len));
    i += len;
  }
  return out;
}

void AppendUtf8(char32_t cp, std::string& out) {
  // This also catches the marks for invalid bytes; a caller that wants the byte back must write it
  // itself.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace vu
