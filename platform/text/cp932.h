// Code page 932 (the Microsoft Shift_JIS table, ICU "windows-31j") at the
// edge of the program: catalog files, masks, exports, the viewer, the log
// import and archiver names. Inside, text is UTF-8.
//
// Decoding goes through a table built once from ICU's own converter, so it
// gives exactly ICU's result; only text with bytes the table does not know
// (unassigned or broken sequences) takes the slower path through ICU itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vu::text {

// UTF-8 to code page 932; a character the code page cannot hold becomes "?".
// Invalid UTF-8 bytes become "?" too.
std::string Cp932FromUtf8(std::string_view utf8);

// Characters that Japanese input on this platform types in their JIS
// Unicode form, which Microsoft's table gives a different code point (wave
// dash, minus sign, double vertical line, cent, pound, not sign, em dash),
// replaced by the code page's own characters, as iconv's CP932 does.
// Cp932FromUtf8 applies it, so they are never written as "?".
std::string ToCp932Forms(std::string_view utf8);

// True when code page 932 holds every character of `utf8` (after
// ToCp932Forms): nothing would be written as "?".
bool Cp932Holds(std::string_view utf8);

// Code page 932 to UTF-8; a byte sequence that is not valid code page 932
// becomes U+FFFD (a broken double-byte pair may give two of them, as ICU
// splits it).
std::string Utf8FromCp932(std::string_view cp932);

// Decodes `cp932` and appends at most `max_chars` of its characters to `out`
// as UTF-8. The result is the first `max_chars` characters of
// Utf8FromCp932(cp932). Returns the number of characters appended.
std::size_t AppendUtf8FromCp932(std::string_view cp932, std::size_t max_chars, std::string& out);

// The length of a UTF-8 text in characters as code page 932 counts them: a
// double-byte character is one, and so is every "?" that stands for a
// character the code page cannot hold.
std::size_t Cp932CharCount(std::string_view utf8);

// The longest prefix of code page 932 bytes that fits in `max_bytes` without
// splitting a double-byte character.
std::string_view Cp932Prefix(std::string_view cp932, std::size_t max_bytes);

// True when Cp932FromUtf8(Utf8FromCp932(cp932)) is `cp932` again: no
// broken or unknown bytes, and no character of two codes given back under
// its other one (the NEC and IBM extensions).
bool Cp932RoundTrips(std::string_view cp932);

// True when every byte is below 0x80: such text is the same in code page
// 932 and in UTF-8, a byte to a character.
inline bool IsAscii(std::string_view bytes) {
  std::uint64_t high = 0;
  std::size_t k = 0;
  for (; k + 8 <= bytes.size(); k += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + k, 8);
    high |= word;
  }
  if (k < bytes.size() && bytes.size() >= 8) {
    // The last bytes as one word that overlaps those already seen.
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + bytes.size() - 8, 8);
    high |= word;
  } else {
    for (; k < bytes.size(); ++k) high |= static_cast<unsigned char>(bytes[k]);
  }
  return (high & 0x8080808080808080ull) == 0;
}

// True for a byte that starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace vu::text
