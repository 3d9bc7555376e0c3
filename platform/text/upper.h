// Upper-casing for the case-blind matches (masks, searches, the duplicate
// search, name tests): every character with a simple upper-case form takes
// it, so a-z and full-width ａ-ｚ both fold; lengths in characters never
// change (ß stays ß). Kana and kanji are unchanged.
#pragma once

#include <string>
#include <string_view>

namespace vu::text {

// UTF-8 in, UTF-8 out; invalid UTF-8 bytes pass through unchanged.
std::string ToUpper(std::string_view utf8);

}  // namespace vu::text
