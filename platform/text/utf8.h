// UTF-8 decoding and encoding shared by the text helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vu {

// Decodes UTF-8 into code points; an invalid byte b becomes 0xDC00 + b, so
// it stays a character of its own that only the same byte matches.
std::u32string DecodeUtf8Lossless(std::string_view text);

// The one character of DecodeUtf8Lossless that starts at byte `i` (< size),
// with its length in bytes (1 for an invalid byte).
char32_t DecodeUtf8At(std::string_view text, std::size_t i, std::size_t& length);

// Appends the UTF-8 form of a code point; a surrogate or a value past
// U+10FFFF is written as U+FFFD.
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace vu
