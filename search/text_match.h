// The case-blind match of one wide.dat name or title against a search
// pattern, quick for the common case: the ASCII ends of any text are first
// tested against the runs that open and close the pattern; a pure ASCII
// text, whose folded form is only its upper case, is then tested on its
// bytes for the pattern's plain runs, and only a text that holds them all
// is matched in full.
// Everything else is folded (FoldText) and matched as before, so the rows
// are the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/like.h"

namespace vu::search {

class TextMatch {
 public:
  // `pattern` is in the matched form (upper case) and must outlive this.
  explicit TextMatch(const LikePattern& pattern);

  // Whether the UTF-8 `text`, folded, fits the pattern. One per thread: it
  // keeps its buffers between calls.
  bool Matches(std::string_view text);

 private:
  // For an ASCII text: false when a plain run of the pattern is missing
  // from it upper-cased, so the text cannot fit.
  bool MayFit(std::string_view text) const;

  const LikePattern& pattern_;
  struct Run {
    std::string text;
    bool opens = false;
    bool closes = false;
  };
  std::vector<Run> runs_;
  bool ascii_never_fits_ = false;  // a run holds a character beyond ASCII
  // The last and first runs close and open the pattern, and are ASCII:
  // they are tested on any text's end bytes before the rest.
  bool closing_ = false;
  bool opening_ = false;
  // The same tests on eight bytes at once, for a run of at most eight: the
  // run's bytes where they lie among the first (opening) or last
  // (closing) eight of a text, and which of those bytes they are.
  struct Word {
    std::uint64_t bytes = 0;
    std::uint64_t mask = 0;  // 0: the run is longer
  };
  Word opening_word_, closing_word_;
  std::u32string chars_;
};

}  // namespace vu::search
