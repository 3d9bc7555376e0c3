#include "platform/text/halfwidth.h"

#include "platform/text/utf8.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace vu::text {
namespace {

// ICU's transliterator is costly to build and not shareable across threads.
icu::Transliterator* Narrow() {
  thread_local std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> tr(
        icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, err));
    if (U_FAILURE(err)) tr.reset();
    return tr;
  }();
  return t.get();
}

// Code page 932's single bytes are ASCII (0x00-0x7F) and the half-width
// katakana block (0xA1-0xDF, U+FF61-U+FF9F).
bool IsSingleByteInCp932(char32_t cp) { return cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F); }

// Appends the half-width form of `c` that ICU gives, when every character of
// it is a single byte in code page 932; otherwise `c` itself.
void AppendNarrowByIcu(char32_t c, std::string& out) {
  icu::Transliterator* narrow = Narrow();
  icu::UnicodeString u(static_cast<UChar32>(c));
  if (narrow) narrow->transliterate(u);
  bool single = u.length() > 0;
  for (int32_t k = 0; single && k < u.length(); k = u.moveIndex32(k, 1)) {
    single = IsSingleByteInCp932(static_cast<char32_t>(u.char32At(k)));
  }
  if (single && !(u.length() == 1 && u.char32At(0) == static_cast<UChar32>(c))) {
    u.toUTF8String(out);
  } else {
    AppendUtf8(c, out);
  }
}

// The characters of U+3001-U+30FF that have a form of single bytes in the
// code page: kana, their punctuation and the combining voicing marks; a
// voiced kana becomes the letter and the half-width voicing mark.
struct KanaForm {
  char16_t full;
  const char16_t* half;
};
constexpr KanaForm kKanaForms[] = {
    {u'、', u"､"}, {u'。', u"｡"}, {u'「', u"｢"}, {u'」', u"｣"}, {u'\u3099', u"ﾞ"}, {u'\u309a', u"ﾟ"}, {u'ァ', u"ｧ"},
    {u'ア', u"ｱ"}, {u'ィ', u"ｨ"}, {u'イ', u"ｲ"}, {u'ゥ', u"ｩ"}, {u'ウ', u"ｳ"}, {u'ェ', u"ｪ"}, {u'エ', u"ｴ"},
    {u'ォ', u"ｫ"}, {u'オ', u"ｵ"}, {u'カ', u"ｶ"}, {u'ガ', u"ｶﾞ"}, {u'キ', u"ｷ"}, {u'ギ', u"ｷﾞ"}, {u'ク', u"ｸ"},
    {u'グ', u"ｸﾞ"}, {u'ケ', u"ｹ"}, {u'ゲ', u"ｹﾞ"}, {u'コ', u"ｺ"}, {u'ゴ', u"ｺﾞ"}, {u'サ', u"ｻ"}, {u'ザ', u"ｻﾞ"},
    {u'シ', u"ｼ"}, {u'ジ', u"ｼﾞ"}, {u'ス', u"ｽ"}, {u'ズ', u"ｽﾞ"}, {u'セ', u"ｾ"}, {u'ゼ', u"ｾﾞ"}, {u'ソ', u"ｿ"},
    {u'ゾ', u"ｿﾞ"}, {u'タ', u"ﾀ"}, {u'ダ', u"ﾀﾞ"}, {u'チ', u"ﾁ"}, {u'ヂ', u"ﾁﾞ"}, {u'ッ', u"ｯ"}, {u'ツ', u"ﾂ"},
    {u'ヅ', u"ﾂﾞ"}, {u'テ', u"ﾃ"}, {u'デ', u"ﾃﾞ"}, {u'ト', u"ﾄ"}, {u'ド', u"ﾄﾞ"}, {u'ナ', u"ﾅ"}, {u'ニ', u"ﾆ"},
    {u'ヌ', u"ﾇ"}, {u'ネ', u"ﾈ"}, {u'ノ', u"ﾉ"}, {u'ハ', u"ﾊ"}, {u'バ', u"ﾊﾞ"}, {u'パ', u"ﾊﾟ"}, {u'ヒ', u"ﾋ"},
    {u'ビ', u"ﾋﾞ"}, {u'ピ', u"ﾋﾟ"}, {u'フ', u"ﾌ"}, {u'ブ', u"ﾌﾞ"}, {u'プ', u"ﾌﾟ"}, {u'ヘ', u"ﾍ"}, {u'ベ', u"ﾍﾞ"},
    {u'ペ', u"ﾍﾟ"}, {u'ホ', u"ﾎ"}, {u'ボ', u"ﾎﾞ"}, {u'ポ', u"ﾎﾟ"}, {u'マ', u"ﾏ"}, {u'ミ', u"ﾐ"}, {u'ム', u"ﾑ"},
    {u'メ', u"ﾒ"}, {u'モ', u"ﾓ"}, {u'ャ', u"ｬ"}, {u'ヤ', u"ﾔ"}, {u'ュ', u"ｭ"}, {u'ユ', u"ﾕ"}, {u'ョ', u"ｮ"},
    {u'ヨ', u"ﾖ"}, {u'ラ', u"ﾗ"}, {u'リ', u"ﾘ"}, {u'ル', u"ﾙ"}, {u'レ', u"ﾚ"}, {u'ロ', u"ﾛ"}, {u'ワ', u"ﾜ"},
    {u'ヲ', u"ｦ"}, {u'ン', u"ﾝ"}, {u'ヴ', u"ｳﾞ"}, {u'ヷ', u"ﾜﾞ"}, {u'ヺ', u"ｦﾞ"}, {u'・', u"･"}, {u'ー', u"ｰ"}
};

// The half-width form of a character of U+3000-U+30FF, or null.
const char16_t* KanaHalfForm(char32_t c) {
  static const auto table = [] {
    std::array<const char16_t*, 256> t{};
    for (const KanaForm& f : kKanaForms) t[f.full - 0x3000] = f.half;
    return t;
  }();
  return table[c - 0x3000];
}

// `shortcuts`: every form from the tables here; ICU's transliterator, which
// costs some 20 ms to build, only for the reference conversion.
std::string Convert(std::string_view utf8, bool shortcuts) {
  std::u32string in = DecodeUtf8Lossless(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : in) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xDC80 && c <= 0xDCFF) {  // an invalid byte, kept as it was
      out.push_back(static_cast<char>(c - 0xDC00));
    } else if (c == 0x309B || c == 0x309C) {
      // The katakana voicing marks as separate symbols, which ICU leaves alone.
      AppendUtf8(c == 0x309B ? 0xFF9E : 0xFF9F, out);
    } else if (shortcuts && c >= 0xFF01 && c <= 0xFF5E) {  // full-width ASCII
      out.push_back(static_cast<char>(c - 0xFEE0));
    } else if (shortcuts && c == 0x3000) {  // the ideographic space
      out.push_back(' ');
    } else if (shortcuts && (c < 0x3001 || c > 0x30FF)) {
      // Outside the kana and their punctuation no character has a form
      // that is a single byte in the code page.
      AppendUtf8(c, out);
    } else if (shortcuts) {
      if (const char16_t* half = KanaHalfForm(c)) {
        for (; *half; ++half) AppendUtf8(*half, out);
      } else {
        AppendUtf8(c, out);
      }
    } else {
      AppendNarrowByIcu(c, out);
    }
  }
  return out;
}

}  // namespace

std::string ToHalfWidth(std::string_view utf8) { return Convert(utf8, /*shortcuts=*/true); }

std::string ToHalfWidthByIcu(std::string_view utf8) { return Convert(utf8, /*shortcuts=*/false); }

}  // namespace vu::text
