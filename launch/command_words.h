// Command lines as words, by the rules the associations were written for.
//
// Blanks and tabs outside double quotes separate words. A double quote
// opens or closes quoting and is dropped. Before a double quote, 2n
// backslashes give n backslashes and the quote toggles quoting; 2n+1 give
// n backslashes and a literal quote. Every other character, backslashes
// elsewhere, single quotes and ;$|&<>* included, is itself: no shell ever
// reads these words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vu::launch {

std::vector<std::string> SplitCommandLine(std::string_view line);

// The word as a command line writes it: unchanged when it holds no blank,
// tab or double quote, else quoted so that SplitCommandLine gives it back.
std::string QuoteWord(std::string_view word);

}  // namespace vu::launch
