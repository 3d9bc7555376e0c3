// The wildcard match used by the listing, the masks, the searches and the
// name tests: the whole text must fit the whole pattern.
//
//   *        any run of characters, none included
//   ?        any one character
//   #        any one digit 0-9
//   [abc]    one character of the list; [a-z] a range; [!abc] one not in it
//   other    itself, case included; [*] [?] [#] [[] match the sign literally
//
// Characters are Unicode code points of UTF-8 text; a byte that is not valid
// UTF-8 is a character of its own that only the same byte matches. Callers
// that ignore case upper-case both sides first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"

namespace vu {

enum class LikeResult { NoMatch, Match, BadPattern };

class LikePattern {
 public:
  // nullopt for a pattern with an unclosed "[" (or a reversed range such as
  // [z-a]); `error` then says why.
  static std::optional<LikePattern> Compile(std::string_view pattern, std::string* error = nullptr);

  bool Matches(std::string_view text) const;
  // The same test over characters already decoded (and upper-cased where
  // case is ignored): allocates nothing, for loops over many texts.
  bool Matches(std::u32string_view chars) const;

  // The runs of plain characters of the pattern, in order. Every text that
  // fits holds each run, in this order and without overlap (a run that
  // opens the pattern at the text's start, one that closes it at the end),
  // so a run a text lacks rules it out before the full match.
  struct LiteralRun {
    std::u32string chars;
    bool opens = false;
    bool closes = false;
  };
  std::vector<LiteralRun> LiteralRuns() const;

 private:
  struct Token {
    enum Kind : std::uint8_t { Literal, AnyOne, Digit, Star, Set } kind;
    bool negated = false;
    char32_t ch = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // for Set
  };
  bool TokenMatches(const Token& t, char32_t c) const;

  std::vector<Token> tokens_;
};

// One-shot form: compiles and matches.
LikeResult Like(std::string_view text, std::string_view pattern);

}  // namespace vu
