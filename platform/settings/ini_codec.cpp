/*
 * Reads INI text into sections of key and value pairs, kept in file order, and writes such a list
 * back as text. ParseIni splits lines and finds the closing bracket or equals sign while the text
 * is still escaped, and unescapes the pieces only afterwards, so escaped separators stay part of a
 * name. EscapeField must therefore cover whatever trimming, line splitting or those searches would
 * otherwise change. A line that cannot be used is skipped, and parsing goes on with a false
 * result.
 */
#include "platform/settings/ini_codec.h"

namespace vu::settings {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  // These bound the second byte only, as the first byte demands; later bytes take the full 80 to
  // BF. ED A0 80 is refused because A0 is above 9F.
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

void AppendHex(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Position of the first `c` that is not escaped, or npos.
size_t FindUnescaped(std::string_view s, char c, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      // Steps over the escaped character too, so in a\=b=c the search for = returns 4, not 2.
      ++i;
    } else if (s[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    // Only ASCII letters are folded, whatever the locale; bytes of other characters must match
    // exactly.
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The section's own name is matched without case, but its keys are not: "ab" and "AB" are two
// entries here and duplicates in other sections.
bool KeysCompareExactly(std::string_view section) { return SameName(section, "JampDir"); }

bool SameKey(std::string_view section, std::string_view a, std::string_view b) {
  return KeysCompareExactly(section) ? a == b : SameName(a, b);
}

std::string EscapeField(std::string_view text, Field field) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // ParseIni trims blanks around each field, so a space at either end is written as \x20, while
    // inner spaces stay plain.
    bool edge = i == 0 || i + 1 == text.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c == ' ' && edge)) {
      AppendHex(out, c);
    } else if ((field == Field::Key && c == '=') || (field == Field::Section && c == ']') ||
               (field == Field::Key && i == 0 && (c == ';' || c == '#' || c == '['))) {
      // An = in a key or a ] in a section name would end the field early, and a key starting with
      // ; # or [ would be read as a comment or header.
      out += '\\';
      out += static_cast<char>(c);
    } else if (size_t n = Utf8Length(text, i); n > 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    } else {
      // A byte outside valid UTF-8 is written as hex, FF as \xFF, so the output stays valid text
      // and the byte is restored on reading.
      AppendHex(out, c);
    }
    ++i;
  }
  return out;
}

std::string UnescapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A lone backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[i + 1];
    switch (e) {
      case 'n': out += '\n'; ++i; break;
      case 'r': out += '\r'; ++i; break;
      case 't': out += '\t'; ++i; break;
      case '\\': case '=': case ']': case '[': case ';': case '#':
        out += e;
        ++i;
        break;
      case 'x':
        // Both digits must lie inside the text; \x41 gives 4 * 16 + 1 = 65, the letter A.
        // Otherwise the backslash is kept and the x follows as a plain character.
        if (i + 3 < text.size() && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
          out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
          i += 3;
          break;
        }
        [[fallthrough]];
      default:
        // Not one of ours (a hand-written path, say): kept as it stands.
        out += c;
        break;
    }
  }
  return out;
}

bool ParseIni(std::string_view text, Sections& out) {
  out.clear();
  bool whole = true;
  // A NUL byte only makes the result false; the text is still parsed.
  if (text.find('\0') != std::string_view::npos) whole = false;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;  // index into out: pointers would not survive growth
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = FindUnescaped(line, ']', 1);
      // The bracket must end the trimmed line, so "[a] x" is refused, as is a header with no
      // closing bracket, where the search gives npos.
      if (close != line.size() - 1) {
        // The keys under a header that cannot be read belong to no section.
        whole = false;
        current = kNone;
        continue;
      }
      std::string name = UnescapeField(Trim(line.substr(1, close - 1)));
      // A repeated header, compared without case, continues the earlier section instead of adding
      // a second one.
      current = 0;
      while (current < out.size() && !SameName(out[current].first, name)) ++current;
      if (current == out.size()) out.emplace_back(std::move(name), Entries{});
      continue;
    }
    size_t eq = FindUnescaped(line, '=');
    // A key line before the first readable header has no section to go to and is skipped like a
    // line without =.
    if (eq == std::string_view::npos || current == kNone) {
      whole = false;
      continue;
    }
    std::string key = UnescapeField(Trim(line.substr(0, eq)));
    std::string value = UnescapeField(Trim(line.substr(eq + 1)));
    bool seen = false;
    Entries& entries = out[current].second;
    for (const auto& e : entries) seen = seen || SameKey(out[current].first, e.first, key);
    if (seen) {
      whole = false;  // the first one counts; the file keeps the other
      continue;
    }
    entries.emplace_back(std::move(key), std::move(value));
  }
  return whole;
}

std::string FormatIni(const Sections& sections) {
  std::string out;
  for (const auto& [name, entries] : sections) {
    // The blank line goes between sections, so the text does not start with one.
    if (!out.empty()) out += '\n';
    out += '[';
    out += EscapeField(name, Field::Section);
    out += "]\n";
    for (const auto& [key, value] : entries) {
      out += EscapeField(key, Field::Key);
      out += '=';
      out += EscapeField(value, Field::Value);
      out += '\n';
    }
  }
  return out;
}

}  // namespace vu::settings
