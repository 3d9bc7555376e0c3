// Text bound for a terminal made harmless: a name from a catalog or an
// archive may hold escape sequences that retitle the terminal or hide
// themselves.
#pragma once

#include <string>
#include <string_view>

namespace vu {

// Control characters (C0, DEL, C1) and bytes that are not valid UTF-8 are
// written as \xNN (a C1 control as its code point, U+009B as \x9B); every
// other character is kept.
std::string TerminalSafe(std::string_view text);

}  // namespace vu
