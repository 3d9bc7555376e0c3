// TextMatch: the quick test on a name's bytes must never turn away a name
// the full fold and match accept, whatever the pattern's plain runs, their
// places, and names whose folding brings in or leaves ASCII.
#include "search/text_match.h"

#include <gtest/gtest.h>

#include "platform/text/cp932.h"
#include "platform/text/upper.h"
#include "search/folded_text.h"

namespace vu::search {
namespace {

// The matched form of a typed pattern, as the search compiles it.
LikePattern Compiled(const std::string& typed) {
  return *LikePattern::Compile(text::ToUpper(text::ToCp932Forms(typed)));
}

TEST(TextMatchTest, AgreesWithTheFullFoldOnEveryNameAndPattern) {
  const std::vector<std::string> patterns = {
      "*.conf", "*.CONF", "read*", "readme", "*me.t*", "a*a", "aa*aa", "*ab*ab*", "*[*]*", "?.c*", "#*", "*",
      "*s*", "*i*", "ß*", "*ǅ*", "*表*", "[a-c]*x", "*.conf?", "ab", "*ｘ*", "*ẞ*", "i*", "s", "*.c?nf", "*f",
      // ends of up to eight bytes are tested eight bytes at once, letters
      // beside the bytes just before and after them
      "*longname", "readme.t*", "*@`{~xy", "@`{~xy*", "*.longnames",
  };
  const std::vector<std::string> names = {
      "", "a", "aa", "aaa", "aaaa", "a.conf", "A.CONF", "x.conf.bak", ".conf", "conf", "README", "readme.txt",
      "Readme.TXT", "ab", "abab", "xabyab", "a*b", "1.c", "9abc", "bbx", "ß.txt", "ǅ.txt", "表.txt",
      "ſ.conf", "ſs.conf",  // ſ upper-cases to S
      "ı.txt", "ıi",        // ı upper-cases to I
      "ｘ.conf", "x\xff.conf", "very long name of many words.conf", "ẞ.txt",
      // ASCII ends beside characters that are not, and bytes that are no
      // character, before and after them
      "ı.conX", "表.conf", "readı", "ıread", "\xe3.conf", "\xe3\x81.conf", "conf\xff", "x.con\xe3", "ſ", "s",
      "LONGNAME", "x.LongName", "表longname", "ſlongname", "ReadMe.Txt.bak", "readme.ſ", "ab@`{~XY", "@`{~xY.ab",
      "ab@@[~xy", "ab`@{~xy", "表@`{~xy", "@`{~xy",
  };
  std::u32string folded;
  for (const std::string& p : patterns) {
    const LikePattern pattern = Compiled(p);
    TextMatch match(pattern);
    for (const std::string& n : names) {
      FoldText(n, folded);
      EXPECT_EQ(match.Matches(n), pattern.Matches(folded)) << "pattern " << p << " name " << n;
    }
  }
}

TEST(TextMatchTest, PlainRunsKeepTheirPlacesInThePattern) {
  struct Case {
    const char* pattern;
    const char* name;
    bool fits;
  } cases[] = {
      {"*.CONF", "A.CONF.BAK", false},  // the closing run must end the name
      {"READ*", "XREADME", false},      // the opening run must begin it
      {"AB*AB", "AB", false},           // the two ends may not share characters
      {"AB*AB", "ABAB", true},
      {"*AB*AB*", "XABAB", true},
      {"*AB*AB*", "ABA", false},
  };
  for (const Case& c : cases) {
    const LikePattern pattern = Compiled(c.pattern);
    TextMatch match(pattern);
    EXPECT_EQ(match.Matches(c.name), c.fits) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace vu::search
