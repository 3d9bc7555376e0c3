// The order of the program's sorted lists: texts compare by their UTF-16
// code units, case included, as the list views compare the texts they show
// (QString::compare, case-sensitive). The catalog window, the listings and
// the zumora command sort with it, so a list sorts alike on the screen, in a
// file and in a terminal.
#pragma once

#include <string_view>

namespace vu::text {

// Negative, zero or positive as `a` sorts before, with or after `b` (UTF-8
// both). It differs from a byte order only where a character past U+FFFF
// meets one of U+E000 to U+FFFF: its surrogate pair sorts first. A byte that
// is not valid UTF-8 counts as the code unit 0xDC00 + byte.
int CompareCodeUnits(std::string_view a, std::string_view b);

inline bool CodeUnitLess(std::string_view a, std::string_view b) { return CompareCodeUnits(a, b) < 0; }

}  // namespace vu::text
