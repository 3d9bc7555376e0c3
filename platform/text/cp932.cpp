#include "platform/text/cp932.h"

#include "platform/text/utf8.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vu::text {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Illegal and unassigned input both decode to U+FFFD. ICU's own substitute
// would write U+001A (a control character) for some illegal bytes.
void ToUReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                    UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// One converter per thread: opening one costs far more than a short name.
UConverter* Cp932() {
  thread_local Converter conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &err));
    if (U_SUCCESS(err)) {
      // "?" for what the code page cannot hold, never ICU's default substitute.
      ucnv_setSubstChars(c.get(), "?", 1, &err);
      ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
      ucnv_setToUCallBack(c.get(), ToUReplacement, nullptr, nullptr, nullptr, &err);
    }
    return c;
  }();
  return conv.get();
}

UConverter* Utf8() {
  thread_local Converter conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("UTF-8", &err));
    if (U_SUCCESS(err)) {
      ucnv_setSubstChars(c.get(), "?", 1, &err);
      ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
      ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    }
    return c;
  }();
  return conv.get();
}

std::string Convert(UConverter* to, UConverter* from, std::string_view in) {
  if (in.empty()) return {};
  std::string out(in.size() * 3 + 4, '\0');
  ucnv_resetToUnicode(from);
  ucnv_resetFromUnicode(to);
  char* target = out.data();
  const char* source = in.data();
  UErrorCode err = U_ZERO_ERROR;
  // A pivot buffer on the stack; ucnv_convertEx loops over it.
  UChar pivot[1024];
  UChar* ps = pivot;
  UChar* pt = pivot;
  ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, in.data() + in.size(),
                 pivot, &ps, &pt, pivot + 1024, /*reset=*/true, /*flush=*/true, &err);
  if (U_FAILURE(err)) return std::string(in.size(), '?');
  out.resize(static_cast<size_t>(target - out.data()));
  return out;
}

// What ICU makes of every single byte and every double-byte pair, asked once,
// kept as the UTF-8 bytes to append. A size of 0 marks "not a plain
// mapping": such input goes through ICU itself.
struct Utf8Char {
  char bytes[3];
  unsigned char size;
};

struct DecodeTable {
  std::array<Utf8Char, 256> single{};
  // Indexed by (lead - 0x80) * 256 + trail for leads 0x80-0xFF.
  std::array<Utf8Char, 128 * 256> pair{};

  static Utf8Char Packed(char32_t cp) {
    std::string bytes;
    AppendUtf8(cp, bytes);
    Utf8Char c{};
    std::memcpy(c.bytes, bytes.data(), bytes.size());
    c.size = static_cast<unsigned char>(bytes.size());
    return c;
  }

  DecodeTable() {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &err));
    if (U_FAILURE(err)) return;
    ucnv_setToUCallBack(c.get(), ToUReplacement, nullptr, nullptr, nullptr, &err);
    auto decode = [&](const char* bytes, int n, UChar* out) {
      UErrorCode e = U_ZERO_ERROR;
      ucnv_resetToUnicode(c.get());
      int len = ucnv_toUChars(c.get(), out, 4, bytes, n, &e);
      return U_SUCCESS(e) ? len : -1;
    };
    UChar out[4];
    for (int b = 0x80; b < 256; ++b) {
      char byte = static_cast<char>(b);
      if (IsCp932LeadByte(static_cast<unsigned char>(b))) continue;
      if (decode(&byte, 1, out) == 1 && out[0] != 0xFFFD) single[b] = Packed(out[0]);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        if (decode(bytes, 2, out) == 1 && out[0] != 0xFFFD && !U16_IS_SURROGATE(out[0])) {
          pair[(lead - 0x80) * 256 + trail] = Packed(out[0]);
        }
      }
    }
  }
};

const DecodeTable& Table() {
  static const DecodeTable table;
  return table;
}

// Appends the first `max_chars` code points of UTF-8 `utf8`.
std::size_t AppendPrefix(std::string_view utf8, std::size_t max_chars, std::string& out) {
  std::size_t i = 0, chars = 0;
  while (i < utf8.size() && chars < max_chars) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    if (i + len > utf8.size()) len = utf8.size() - i;
    i += len;
    ++chars;
  }
  out.append(utf8.substr(0, i));
  return chars;
}

// ICU's windows-31j carries IBM's swap of three control codes (0x1A, 0x1C,
// 0x7F); Microsoft's code page maps all of 0x00-0x7F to themselves. These
// undo the swap on what ICU wrote. None of the three bytes can be part of a
// double-byte character or of a multi-byte UTF-8 sequence.
void UndoControlSwapOfEncode(std::string& cp932) {
  for (char& c : cp932) {
    if (c == '\x7f') c = '\x1a';
    else if (c == '\x1a') c = '\x1c';
    else if (c == '\x1c') c = '\x7f';
  }
}

void UndoControlSwapOfDecode(std::string& utf8) {
  for (char& c : utf8) {
    if (c == '\x1c') c = '\x1a';
    else if (c == '\x1a') c = '\x7f';
    else if (c == '\x7f') c = '\x1c';
  }
}


// The ASCII bytes at the start of an 8-byte word: 8 when all are.
std::size_t LeadingAscii(std::uint64_t word) {
  const std::uint64_t high = word & 0x8080808080808080ull;
  if (high == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

}  // namespace

std::string ToCp932Forms(std::string_view utf8) {
  static constexpr std::pair<std::string_view, std::string_view> kForms[] = {
      {"\u301C", "\uFF5E"}, {"\u2212", "\uFF0D"}, {"\u2016", "\u2225"}, {"\u00A2", "\uFFE0"},
      {"\u00A3", "\uFFE1"}, {"\u00AC", "\uFFE2"}, {"\u2014", "\u2015"},
  };
  std::string out(utf8);
  for (auto [from, to] : kForms) {
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  }
  return out;
}

std::string Cp932FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out = Convert(Cp932(), Utf8(), ToCp932Forms(utf8));
  UndoControlSwapOfEncode(out);
  return out;
}

std::string Utf8FromCp932(std::string_view cp932) {
  std::string out;
  AppendUtf8FromCp932(cp932, cp932.size(), out);
  return out;
}

std::size_t AppendUtf8FromCp932(std::string_view cp932, std::size_t max_chars, std::string& out) {
  const DecodeTable& t = Table();
  const std::size_t start = out.size();
  const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
  const auto* const end = p + cp932.size();
  // Decoded a piece of characters at a time into a buffer on the stack,
  // then appended: a character gives at most three bytes of UTF-8, and an
  // ASCII word is stored whole before its length is known, hence the spare
  // bytes.
  constexpr std::size_t kPiece = 512;
  char buf[3 * kPiece + 16];
  std::size_t chars = 0;
  while (p < end && chars < max_chars) {
    const std::size_t piece = std::min(max_chars - chars, kPiece);
    std::size_t left = piece;
    char* o = buf;
    while (left != 0 && p < end) {
      const unsigned b = *p;
      if (b < 0x80) {
        // Most of a name is ASCII: eight bytes at a time.
        std::size_t k = 1;
        if (end - p >= 8) {
          std::uint64_t word;
          std::memcpy(&word, p, 8);
          std::memcpy(o, &word, 8);
          k = std::min(LeadingAscii(word), left);
        } else {
          *o = static_cast<char>(b);
        }
        o += k;
        p += k;
        left -= k;
        continue;
      }
      // A run of characters of the table: double-byte ones (most of a
      // Japanese name) and half-width kana.
      do {
        const Utf8Char* c;
        if (IsCp932LeadByte(*p) && end - p >= 2) {
          c = &t.pair[(*p - 0x80) * 256 + p[1]];
          p += 2;
        } else {
          c = &t.single[*p];
          p += 1;
        }
        if (c->size == 0) [[unlikely]] {
          // Input the table does not know: let ICU decide, exactly as it would.
          out.resize(start);
          std::string all = Convert(Utf8(), Cp932(), cp932);
          UndoControlSwapOfDecode(all);
          return AppendPrefix(all, max_chars, out);
        }
        std::memcpy(o, c, 4);
        o += c->size;
        --left;
      } while (left != 0 && p < end && *p >= 0x80);
    }
    chars += piece - left;
    out.append(buf, static_cast<std::size_t>(o - buf));
  }
  return chars;
}

std::size_t Cp932CharCount(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  std::string bytes = Convert(Cp932(), Utf8(), ToCp932Forms(utf8));
  std::size_t chars = 0;
  for (std::size_t i = 0; i < bytes.size(); ++chars) {
    i += IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
  }
  return chars;
}

std::string_view Cp932Prefix(std::string_view cp932, std::size_t max_bytes) {
  if (max_bytes > cp932.size()) max_bytes = cp932.size();
  std::size_t i = 0;
  while (i < max_bytes) {
    if (i + 8 <= max_bytes && IsAscii(cp932.substr(i, 8))) {
      i += 8;
      continue;
    }
    std::size_t len = IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
    if (i + len > max_bytes) break;
    i += len;
  }
  return cp932.substr(0, i);
}

bool Cp932Holds(std::string_view utf8) { return Utf8FromCp932(Cp932FromUtf8(utf8)) == ToCp932Forms(utf8); }

namespace {

// Which characters come back as the same bytes when decoded and encoded
// again: every known one, decoded in one text and encoded in one call, the
// result read back a character at a time (each character gives one, "?"
// included).
struct RoundTripTable {
  std::array<bool, 256> single{};
  std::array<bool, 128 * 256> pair{};

  RoundTripTable() {
    std::string all, utf8;
    for (int b = 0x80; b < 256; ++b) {
      if (Table().single[b].size != 0) all.push_back(static_cast<char>(b));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      for (int trail = 0; trail < 256; ++trail) {
        if (Table().pair[(lead - 0x80) * 256 + trail].size != 0) {
          all.push_back(static_cast<char>(lead));
          all.push_back(static_cast<char>(trail));
        }
      }
    }
    AppendUtf8FromCp932(all, all.size(), utf8);
    const std::string back = Cp932FromUtf8(utf8);
    std::size_t i = 0, j = 0;
    while (i < all.size() && j < back.size()) {
      const auto b = static_cast<unsigned char>(all[i]);
      const std::size_t len = IsCp932LeadByte(b) ? 2 : 1;
      const std::size_t back_len = IsCp932LeadByte(static_cast<unsigned char>(back[j])) && j + 1 < back.size() ? 2 : 1;
      const bool same = all.compare(i, len, back, j, back_len) == 0;
      if (len == 1) {
        single[b] = same;
      } else {
        pair[(b - 0x80) * 256 + static_cast<unsigned char>(all[i + 1])] = same;
      }
      i += len;
      j += back_len;
    }
  }
};

}  // namespace

bool Cp932RoundTrips(std::string_view cp932) {
  static const RoundTripTable table;
  for (std::size_t i = 0; i < cp932.size();) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    if (b < 0x80) {
      ++i;
    } else if (!IsCp932LeadByte(b)) {
      if (!table.single[b]) return false;
      ++i;
    } else {
      if (i + 1 == cp932.size() || !table.pair[(b - 0x80) * 256 + static_cast<unsigned char>(cp932[i + 1])]) return false;
      i += 2;
    }
  }
  return true;
}

}  // namespace vu::text
