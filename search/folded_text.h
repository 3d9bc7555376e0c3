// A text field of a record, decoded from code page 932 and upper-cased in
// one pass into code points, for the case-blind matches of the searches:
// no allocation and no UTF-8 in between.
//
// It gives exactly LikePattern's view of ToUpper(the field read as a record
// text): the first `len` characters of the decoded field, trailing blanks
// dropped when the field holds fewer. Input the per-character table cannot
// answer alone (bytes the code page does not know, a double-byte character
// cut by the field's end) goes the slow way, through the record decoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vu::search {

// The most characters a field yields: one per byte.
inline constexpr std::size_t kMaxFieldChars = 160;

// Decodes `field` (the field's bytes) with the length `len` from the
// record into `out`, which holds kMaxFieldChars; returns the characters
// written.
std::size_t FoldField(std::string_view field, int len, char32_t* out);

// The same view of a whole UTF-8 text (a name or title of wide.dat): the
// code page's own forms of the characters it has, upper-cased, as code
// points in `out`.
void FoldText(std::string_view utf8, std::u32string& out);

}  // namespace vu::search
