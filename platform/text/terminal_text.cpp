/*
 * Walks the text one decoded character at a time, copying the source bytes or writing an escape.
 */
#include "platform/text/terminal_text.h"

#include <cstdio>

#include "platform/text/utf8.h"

namespace vu {

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const char32_t c = DecodeUtf8At(text, i, length);
    // Length 1 tells a stray byte from a real character; 0xFF decodes to 0xDCFF and is written as
    // \xFF.
    const bool invalid = c >= 0xDC00 && c <= 0xDCFF && length == 1;
    if (invalid || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", invalid ? static_cast<unsigned>(c - 0xDC00) : static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace vu
