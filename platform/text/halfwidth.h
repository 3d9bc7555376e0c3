// The half-width conversion applied to disk names and forum names before
// they are stored: full-width letters, digits, symbols, the ideographic space
// and katakana become their half-width forms; a voiced katakana becomes the
// half-width letter followed by the half-width voicing mark (ガ -> ｶﾞ).
// Hiragana, kanji and everything without a single-byte form in code page 932
// stay as they are (so ￥ stays ￥: its Unicode half-width form ¥ is not in
// the code page).
#pragma once

#include <string>
#include <string_view>

namespace vu::text {

// UTF-8 in, UTF-8 out. Invalid UTF-8 bytes pass through unchanged.
std::string ToHalfWidth(std::string_view utf8);

// The same conversion asking ICU for every character, however slow: what
// the shortcuts of ToHalfWidth are checked against.
std::string ToHalfWidthByIcu(std::string_view utf8);

}  // namespace vu::text
