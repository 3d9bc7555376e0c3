/*
 * Upper-cases ASCII in place and goes through decoding and ICU only when a byte of 0x80 or above
 * turns up.
 */
#include "platform/text/upper.h"

#include "platform/text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vu::text {

std::string ToUpper(std::string_view utf8) {
  std::string out(utf8);
  bool ascii = true;
  for (char& ch : out) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'a' && c <= 'z') ch = static_cast<char>(c - 'a' + 'A');
  }
  if (ascii) return out;

  // The loop may have changed the leading letters already, so the result is rebuilt from the
  // untouched input.
  out.clear();
  for (char32_t c : DecodeUtf8Lossless(utf8)) {
    if (c >= 0xDC80 && c <= 0xDCFF) {  // an invalid byte, kept as it was
      out.push_back(static_cast<char>(c - 0xDC00));
      continue;
    }
    AppendUtf8(static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))), out);
  }
  return out;
}

}  // namespace vu::text
