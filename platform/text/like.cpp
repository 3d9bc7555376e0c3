/*
 * Turns a wildcard pattern into a flat list of tokens once, then tests texts against that list.
 * Both sides go through DecodeUtf8Lossless first, so matching works on characters and not on
 * bytes. Compile is the only step that can fail; the one-shot Like reports its failure as a result
 * apart from a plain mismatch.
 */
#include "platform/text/like.h"

namespace vu {

std::optional<LikePattern> LikePattern::Compile(std::string_view pattern, std::string* error) {
  LikePattern p;
  std::u32string pat = DecodeUtf8Lossless(pattern);
  for (size_t i = 0; i < pat.size(); ++i) {
    Token t{};
    switch (pat[i]) {
      case U'*':
        // Consecutive stars are one star.
        if (!p.tokens_.empty() && p.tokens_.back().kind == Token::Star) continue;
        t.kind = Token::Star;
        break;
      case U'?': t.kind = Token::AnyOne; break;
      case U'#': t.kind = Token::Digit; break;
      case U'[': {
        size_t j = i + 1;
        t.kind = Token::Set;
        // Only a "!" straight after the bracket negates; further in, it is a plain member of the
        // list.
        if (j < pat.size() && pat[j] == U'!') {
          t.negated = true;
          ++j;
        }
        bool closed = false;
        while (j < pat.size()) {
          // The first "]" closes the list even when nothing is in it: "[]" fits no character and
          // "[!]" fits any one.
          if (pat[j] == U']') {
            closed = true;
            break;
          }
          char32_t lo = pat[j], hi = lo;
          // A "-" makes a range only with a character on both sides; in "[a-]" the "a" and the "-"
          // are two single members.
          if (j + 2 < pat.size() && pat[j + 1] == U'-' && pat[j + 2] != U']') {
            hi = pat[j + 2];
            j += 2;
            if (hi < lo) {
              if (error) *error = "パターンの「[ ]」の範囲が逆順です";
              return std::nullopt;
            }
          }
          t.ranges.emplace_back(lo, hi);
          ++j;
        }
        if (!closed) {
          if (error) *error = "パターンの「[」が閉じていません";
          return std::nullopt;
        }
        // Leaves i on the closing bracket, which the loop's increment then passes.
        i = j;
        break;
      }
      default:
        t.kind = Token::Literal;
        t.ch = pat[i];
    }
    p.tokens_.push_back(std::move(t));
  }
  return p;
}

bool LikePattern::TokenMatches(const Token& t, char32_t c) const {
  switch (t.kind) {
    case Token::Literal: return c == t.ch;
    case Token::AnyOne: return true;
    case Token::Digit: return c >= U'0' && c <= U'9';
    case Token::Set: {
      bool in = false;
      for (auto [lo, hi] : t.ranges) {
        if (c >= lo && c <= hi) {
          in = true;
          break;
        }
      }
      return in != t.negated;
    }
    // Matches deals with stars before it asks here.
    case Token::Star: return false;
  }
  return false;
}

std::vector<LikePattern::LiteralRun> LikePattern::LiteralRuns() const {
  std::vector<LiteralRun> runs;
  bool in_run = false;
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    if (tokens_[i].kind != Token::Literal) {
      in_run = false;
      continue;
    }
    // "ab*c" gives "ab", which opens, and "c", which closes.
    if (!in_run) runs.push_back({{}, i == 0, false});
    runs.back().chars.push_back(tokens_[i].ch);
    runs.back().closes = i + 1 == tokens_.size();
    in_run = true;
  }
  return runs;
}

bool LikePattern::Matches(std::string_view text) const { return Matches(std::u32string_view(DecodeUtf8Lossless(text))); }

bool LikePattern::Matches(std::u32string_view s) const {
  // Greedy match with one backtrack point: the last star seen. Every token
  // but a star consumes exactly one character, so this is complete.
  size_t si = 0, ti = 0;
  size_t star_ti = SIZE_MAX, star_si = 0;
  while (si < s.size()) {
    if (ti < tokens_.size() && tokens_[ti].kind == Token::Star) {
      star_ti = ti++;
      star_si = si;
    } else if (ti < tokens_.size() && TokenMatches(tokens_[ti], s[si])) {
      ++ti;
      ++si;
    } else if (star_ti != SIZE_MAX) {
      // Lets the last star take one more character and retries from there. "*ab" on "aab": "b"
      // fails at the second "a", so the star takes the first "a" and "ab" then fits.
      ti = star_ti + 1;
      si = ++star_si;
    } else {
      return false;
    }
  }
  while (ti < tokens_.size() && tokens_[ti].kind == Token::Star) ++ti;
  return ti == tokens_.size();
}

LikeResult Like(std::string_view text, std::string_view pattern) {
  auto p = LikePattern::Compile(pattern);
  if (!p) return LikeResult::BadPattern;
  return p->Matches(text) ? LikeResult::Match : LikeResult::NoMatch;
}

}  // namespace vu
