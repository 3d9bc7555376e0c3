#include "search/text_match.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "catalog/le_bytes.h"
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

// Whether the text's bytes at `at` can hold `run` once folded: they are
// not all ASCII (folding may bring ASCII in), or they are and upper-cased
// give it. ASCII bytes are whole characters that each fold alone to their
// upper case, whatever lies around them.
bool EndMayHold(std::string_view text, std::size_t at, const std::string& run) {
  unsigned char high = 0;
  bool same = true;
  for (std::size_t i = 0; i < run.size(); ++i) {
    high |= static_cast<unsigned char>(text[at + i]);
    same &= UpperAscii(text[at + i]) == run[i];
  }
  return same || (high & 0x80) != 0;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// UpperAscii of eight bytes at once: a letter's byte loses 0x20.
std::uint64_t UpperAscii8(std::uint64_t x) {
  const std::uint64_t low = x & ~kHighBits;
  const std::uint64_t from_a = low + (0x80 - 'a') * kEveryByte;    // high bit where low >= 'a'
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * kEveryByte;  // high bit where low > 'z'
  return x - (((from_a & ~past_z & ~x) & kHighBits) >> 2);
}

// EndMayHold on the run's bytes among eight bytes read at once.
bool WordMayHold(std::uint64_t x, std::uint64_t run, std::uint64_t mask) {
  return ((UpperAscii8(x) ^ run) & mask) == 0 || (x & mask & kHighBits) != 0;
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
  if (!ascii_never_fits_ && !runs_.empty()) {
    closing_ = runs_.back().closes;
    opening_ = runs_.front().opens;
  }
  // Byte i of eight loaded at once is bits 8i to 8i + 7.
  auto word = [](const std::string& run, std::size_t first) {
    Word w;
    if (run.size() > 8) return w;
    for (std::size_t i = 0; i < run.size(); ++i) {
      w.bytes |= std::uint64_t{static_cast<unsigned char>(run[i])} << 8 * (first + i);
      w.mask |= std::uint64_t{0xFF} << 8 * (first + i);
    }
    return w;
  };
  if (closing_) closing_word_ = word(runs_.back().text, 8 - std::min<std::size_t>(8, runs_.back().text.size()));
  if (opening_) opening_word_ = word(runs_.front().text, 0);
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
  // The ends first, on a few bytes: most names fail there. A text has at
  // least as many bytes as its folded form has characters.
  if (closing_) {
    const std::string& run = runs_.back().text;
    if (text.size() < run.size()) return false;
    if (text.size() >= 8 && closing_word_.mask != 0) {
      if (!WordMayHold(catalog::le::Get64(text.data() + text.size() - 8), closing_word_.bytes, closing_word_.mask)) return false;
    } else if (!EndMayHold(text, text.size() - run.size(), run)) {
      return false;
    }
  }
  if (opening_) {
    const std::string& run = runs_.front().text;
    if (text.size() < run.size()) return false;
    if (text.size() >= 8 && opening_word_.mask != 0) {
      if (!WordMayHold(catalog::le::Get64(text.data()), opening_word_.bytes, opening_word_.mask)) return false;
    } else if (!EndMayHold(text, 0, run)) {
      return false;
    }
  }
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
