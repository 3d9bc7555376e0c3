#include "platform/text/cp932.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>

namespace vu::text {
namespace {

struct Cp932Case {
  const char* utf8;
  std::string cp932;
};

// Real names and titles from catalogued disks. Several have 0x5C ("\") as
// the second byte of a double-byte character (ソ, 表, 能, 十), which must never
// be taken for a separator.
const Cp932Case kRoundTrips[] = {
    {"README.TXT", "README.TXT"},
    {"表示", "\x95\x5c\x8e\xa6"},
    {"ソフト", "\x83\x5c\x83\x74\x83\x67"},
    {"能力十", "\x94\x5c\x97\xcd\x8f\x5c"},
    {"ＭＳ－ＤＯＳ", "\x82\x6c\x82\x72\x81\x7c\x82\x63\x82\x6e\x82\x72"},
    {"ゲーム　ディスク１", "\x83\x51\x81\x5b\x83\x80\x81\x40\x83\x66\x83\x42\x83\x58\x83\x4e\x82\x50"},
    {"ﾃﾞｰﾀ", "\xc3\xde\xb0\xc0"},
    {"～", "\x81\x60"},  // Microsoft's table: U+FF5E, not the wave dash
    {"∥", "\x81\x61"},
    {"￢", "\x81\xca"},
    {"①", "\x87\x40"},
    {"C:\\DOS\\~1", "C:\\DOS\\~1"},
};

TEST(Cp932, RoundTripsRealText) {
  for (const auto& c : kRoundTrips) {
    EXPECT_EQ(Cp932FromUtf8(c.utf8), c.cp932) << c.utf8;
    EXPECT_EQ(Utf8FromCp932(c.cp932), c.utf8) << c.utf8;
  }
}

TEST(Cp932, DecodesBothCodesOfADuplicatedCharacter) {
  EXPECT_EQ(Utf8FromCp932("\xee\xe0"), "髙");  // NEC-selected IBM extension
  EXPECT_EQ(Utf8FromCp932("\xfb\xfc"), "髙");  // IBM extension
}

TEST(Cp932, WritesQuestionMarkForWhatItCannotHold) {
  EXPECT_EQ(Cp932FromUtf8("a😀b"), "a?b");
  EXPECT_EQ(Cp932FromUtf8("¥100"), "?100");  // U+00A5 is not in the code page
  EXPECT_EQ(Cp932FromUtf8("Straße"), "Stra?e");
  EXPECT_EQ(Cp932FromUtf8("a\xff" "b"), "a?b");
  // Whether a text can be written whole: the JIS forms count as held, since
  // they are written as the code page's own.
  for (const char* held : {"ソフト①", "第1回〜第5回", "?*[A-Z]", ""}) EXPECT_TRUE(Cp932Holds(held)) << held;
  for (const char* lost : {"a😀b", "¥100", "Straße", "a\xff" "b"}) EXPECT_FALSE(Cp932Holds(lost)) << lost;
}

TEST(Cp932, JisFormsTypedOnThisPlatformAreWrittenAsTheCodePagesOwn) {
  struct { const char* in; const char* out; } cases[] = {
      {"第1回〜第5回", "\x91\xe6" "1\x89\xf1\x81\x60\x91\xe6" "5\x89\xf1"},  // U+301C
      {"−", "\x81\x7c"}, {"‖", "\x81\x61"}, {"¢", "\x81\x91"},
      {"£", "\x81\x92"}, {"¬", "\x81\xca"}, {"—", "\x81\x5c"},
      {"〜〜", "\x81\x60\x81\x60"},
  };
  for (auto c : cases) EXPECT_EQ(Cp932FromUtf8(c.in), c.out) << c.in;
  // Decoding stays Microsoft's: 0x8160 reads back as U+FF5E.
  EXPECT_EQ(Utf8FromCp932("\x81\x60"), "～");
  EXPECT_EQ(Cp932CharCount("a〜b"), 3u);
}

TEST(Cp932, BrokenInputDecodesToReplacementCharacters) {
  EXPECT_EQ(Utf8FromCp932("ab\x81"), "ab\xef\xbf\xbd");          // lone lead byte at the end
  EXPECT_EQ(Utf8FromCp932("\x85\x40" "A"), "\xef\xbf\xbd" "A");  // unassigned pair
  EXPECT_EQ(Utf8FromCp932("\x81\x20" "A"), "\xef\xbf\xbd A");    // bad trail byte stays a blank
  EXPECT_EQ(Utf8FromCp932("\x80\xa0\xfd"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

// The table decoder must agree with ICU's plain conversion on every byte and
// every pair that ICU maps.
TEST(Cp932, TableAgreesWithIcuOnEveryMappedPair) {
  UErrorCode err = U_ZERO_ERROR;
  auto icu = [&](const std::string& in) {
    std::string out(16, '\0');
    err = U_ZERO_ERROR;
    int32_t n = ucnv_convert("UTF-8", "windows-31j", out.data(), 16, in.data(),
                             static_cast<int32_t>(in.size()), &err);
    out.resize(U_SUCCESS(err) ? n : 0);
    return out;
  };
  int mapped = 0;
  // Bytes below 0x80 are ASCII (ControlCodesAreTheirOwnBytes); ICU swaps three.
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 0; trail < (IsCp932LeadByte(lead) ? 256 : 1); ++trail) {
      std::string in(1, static_cast<char>(lead));
      if (IsCp932LeadByte(lead)) in.push_back(static_cast<char>(trail));
      std::string expected = icu(in);
      // ICU writes U+001A or U+FFFD for what it does not map; those differ by design.
      if (expected.empty() || expected.find("\xef\xbf\xbd") != std::string::npos ||
          expected.find('\x1a') != std::string::npos) {
        continue;
      }
      ++mapped;
      ASSERT_EQ(Utf8FromCp932(in), expected) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(mapped, 7000);  // JIS X 0208 alone has 6879 characters
}

// Microsoft's code page maps 0x00-0x7F to themselves; ICU's windows-31j
// swaps 0x1A, 0x1C and 0x7F, which must not leak into names.
TEST(Cp932, ControlCodesAreTheirOwnBytes) {
  const std::string controls = "\x1a\x1c\x7f";
  EXPECT_EQ(Cp932FromUtf8(controls + "表"), controls + "\x95\x5c");
  EXPECT_EQ(Utf8FromCp932(controls + "\x95\x5c"), controls + "表");
  // The same through ICU's own path (an unassigned pair forces it).
  EXPECT_EQ(Utf8FromCp932(controls + "\x85\x40"), controls + "\xef\xbf\xbd");
}

TEST(Cp932, PrefixAndCountsWorkInCharacters) {
  std::string out = "x";
  EXPECT_EQ(AppendUtf8FromCp932("\x95\x5c\x8e\xa6" "abc", 3, out), 3u);
  EXPECT_EQ(out, "x表示a");
  out.clear();
  EXPECT_EQ(AppendUtf8FromCp932("\x85\x40" "abc", 2, out), 2u);  // through ICU's path
  EXPECT_EQ(out, "\xef\xbf\xbd" "a");

  EXPECT_EQ(Cp932CharCount("README.TXT"), 10u);
  EXPECT_EQ(Cp932CharCount("表示.LZH"), 6u);
  EXPECT_EQ(Cp932CharCount("ﾃﾞｰﾀ"), 4u);
  EXPECT_EQ(Cp932CharCount("a😀"), 2u);

  std::string table = "\x95\x5c\x8e\xa6";
  EXPECT_EQ(Cp932Prefix(table, 3), "\x95\x5c");  // never half a character
  EXPECT_EQ(Cp932Prefix(table, 4), table);
  EXPECT_EQ(Cp932Prefix("abc", 10), "abc");
}

// The decoder copies ASCII eight bytes at a time and works in pieces of a
// few thousand bytes; every cut of a text must still be the first
// characters of ICU's own decoding, appended after what the string holds.
TEST(Cp932, EveryPrefixMatchesIcuAcrossWordsAndPieces) {
  auto icu = [](const std::string& in) {
    std::string out(in.size() * 3 + 4, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_convert("UTF-8", "windows-31j", out.data(), static_cast<int32_t>(out.size()), in.data(),
                             static_cast<int32_t>(in.size()), &err);
    out.resize(U_SUCCESS(err) ? n : 0);
    return out;
  };
  auto prefix = [](const std::string& utf8, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t c = 0; c < chars && i < utf8.size(); ++c) {
      do ++i;
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80);
    }
    return utf8.substr(0, i);
  };
  std::string long_mix;
  while (long_mix.size() < 9000) long_mix += "FILE0001.TXT \x95\x5c\x8e\xa6\xc3\xde abcdefg";
  long_mix.insert(4095, "\x83\x5c");  // a double-byte character across the first piece's end
  const std::string texts[] = {
      "README.TXT",
      "ABCDEFGHIJKLMNOPQRSTUVW",                         // three words, the last one short
      "abcdefg\x95\x5c" "hijklmnop\x8e\xa6" "q",         // double-byte inside and after words
      "\xc3\xde\xb0\xc0" "12345678" "\xc3\xde",          // half-width kana around a whole word
      long_mix,
      long_mix + "\x85\x40",                            // ICU's path after a long table-read start
  };
  for (const auto& t : texts) {
    const std::string all = icu(t);
    std::size_t chars = 0;
    for (unsigned char c : all) chars += (c & 0xC0) != 0x80;
    const std::size_t step = chars > 200 ? 97 : 1;
    for (std::size_t k = 0; k <= chars + 1; k += step) {
      std::string out = "x";
      EXPECT_EQ(AppendUtf8FromCp932(t, k, out), std::min(k, chars)) << t.substr(0, 20) << " " << k;
      ASSERT_EQ(out, "x" + prefix(all, k)) << t.substr(0, 20) << " " << k;
    }
    EXPECT_EQ(Utf8FromCp932(t), all);
  }
}

// Whether bytes survive decoding and encoding again, asked of the table
// for every byte and pair, against doing it.
TEST(Cp932, RoundTripsAgreesWithDecodingAndEncodingAgain) {
  int unstable = 0;
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 0; trail < (IsCp932LeadByte(lead) ? 256 : 1); ++trail) {
      std::string in(1, static_cast<char>(lead));
      if (IsCp932LeadByte(lead)) in.push_back(static_cast<char>(trail));
      const bool expected = Cp932FromUtf8(Utf8FromCp932(in)) == in;
      unstable += !expected;
      ASSERT_EQ(Cp932RoundTrips(in), expected) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(unstable, 1000);  // broken and unassigned bytes, the duplicated codes
  // Of a character with two codes, the one encoding gives back is stable.
  EXPECT_FALSE(Cp932RoundTrips("\xed\x40"));  // NEC-selected IBM extension of 纊
  EXPECT_TRUE(Cp932RoundTrips("\xfa\x5c"));   // its IBM extension code
  EXPECT_FALSE(Cp932RoundTrips("\x87\x90"));  // NEC row 13 ≒
  EXPECT_TRUE(Cp932RoundTrips("\x81\xe0"));   // JIS ≒
  EXPECT_TRUE(Cp932RoundTrips("ABC\x95\x5c\xc3\xde"));
  EXPECT_FALSE(Cp932RoundTrips("ABC\x95"));  // a lead byte at the end
  EXPECT_TRUE(Cp932RoundTrips(""));
}

}  // namespace
}  // namespace vu::text
