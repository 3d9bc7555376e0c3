#include "search/text_match.h"

#include <cstdint>
#include <cstring>

#include "platform/text/cp932.h"
#include "search/folded_text.h"

namespace vu::search {
namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `text` upper-cased is `run` (upper case already), at `at`.
bool RunAt(std::string_view text, std::size_t at, const std::string& run) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (UpperAscii(text[at + i]) != run[i]) return false;
  }
  return true;
}

}  // namespace

TextMatch::TextMatch(const LikePattern& pattern) : pattern_(pattern) {
  for (const LikePattern::LiteralRun& run : pattern.LiteralRuns()) {
    Run bytes{{}, run.opens, run.closes};
    for (char32_t c : run.chars) {
      if (c >= 0x80) ascii_never_fits_ = true;
      bytes.text.push_back(static_cast<char>(c));
    }
    runs_.push_back(std::move(bytes));
  }
}

bool TextMatch::MayFit(std::string_view text) const {
  if (ascii_never_fits_) return false;
  std::size_t first = 0, last = runs_.size();
  std::size_t from = 0, end = text.size();
  if (last > 0 && runs_[last - 1].closes) {
    const std::string& r = runs_[--last].text;
    if (r.size() > end || !RunAt(text, end - r.size(), r)) return false;
    end -= r.size();
  }
  if (first < last && runs_[first].opens) {
    const std::string& r = runs_[first++].text;
    if (r.size() > end || !RunAt(text, 0, r)) return false;
    from = r.size();
  }
  for (; first < last; ++first) {
    const std::string& r = runs_[first].text;
    for (;; ++from) {
      if (from + r.size() > end) return false;
      if (RunAt(text, from, r)) break;
    }
    from += r.size();
  }
  return true;
}

bool TextMatch::Matches(std::string_view text) {
  if (text::IsAscii(text)) {
    // Folding an ASCII text only upper-cases it: test the plain runs on
    // its bytes first, and build the characters for the few that pass.
    if (!MayFit(text)) return false;
    chars_.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) chars_[i] = static_cast<unsigned char>(UpperAscii(text[i]));
  } else {
    FoldText(text, chars_);
  }
  return pattern_.Matches(chars_);
}

}  // namespace vu::search
