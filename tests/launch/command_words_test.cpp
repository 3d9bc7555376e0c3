// Command lines into words, the "%" of an association, and the lines the
// launch menu offers for a file.
#include "launch/command_words.h"

#include <gtest/gtest.h>

#include "launch/launch_command.h"

namespace vu::launch {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWordRules) {
  // Blanks and tabs end a word only outside quotes, and a quote joins text without ending the
  // word, so a"b c"d is one word. Before a quote, each pair of backslashes gives one; an odd one
  // left over makes the quote literal, otherwise the quote toggles. Shell characters have no
  // meaning here.
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"edit  a\tb ", {"edit", "a", "b"}},
      {R"("C:\My Tools\ed" x)", {R"(C:\My Tools\ed)", "x"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("")", {""}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"(a\b\\c)", {R"(a\b\\c)"}},         // backslashes not before a quote stay
      {R"(\"a)", {R"("a)"}},                // 1 backslash: a literal quote
      {R"(\\"a b")", {R"(\a b)"}},          // 2: one backslash, the quote toggles
      {R"(\\\"a b)", {R"(\"a)", "b"}},      // 3: one backslash and a literal quote
      {R"("a\\")", {R"(a\)"}},
      {R"(x\\)", {R"(x\\)"}},
      {"'a b' c", {"'a", "b'", "c"}},        // single quotes are ordinary
      {"a;b|c&&d $(e) `f` <g >h *", {"a;b|c&&d", "$(e)", "`f`", "<g", ">h", "*"}},
      {R"("unclosed a b)", {"unclosed a b"}},
      {"日本 語", {"日本", "語"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

// QuoteWord must be the inverse of SplitCommandLine for any word, since a quoted path is put into
// a line that is split again later.
TEST(QuoteWord, GivesBackTheWordAsOne) {
  // The awkward cases are the empty word, which needs a pair of quotes to exist at all, and
  // backslashes next to a quote, which have to be doubled to survive the split.
  const char* words[] = {"plain", "/opt/my tools/ed", "", "a\"b", "tab\there", R"(trail\ )",
                         R"(end\)", R"(back\"slash)", R"(\\"")", "日本 語"};
  for (const char* w : words) {
    EXPECT_EQ(SplitCommandLine(QuoteWord(w)), Words{w}) << w;
    // Catches a quote left open: the splitter accepts one at the end of a line, so the check above
    // would pass, but here it would swallow the " %".
    EXPECT_EQ(SplitCommandLine(QuoteWord(w) + " %"), (Words{w, "%"})) << w;
  }
  EXPECT_EQ(QuoteWord("/usr/bin/ed"), "/usr/bin/ed");  // nothing to quote
}

TEST(BuildLaunch, PutsThePathIntoTheWordOfTheFirstPercent) {
  // Blanks, quotes and $( ) in the path show that the command is split first and the path put in
  // afterwards; the other way round it would fall into several words.
  const std::string path = "/d/my file \"1\" $(touch x).txt";
  // Only the first percent sign is replaced, so "ed 100%%" keeps its second one, and a command
  // without any, like "viewer", does not get the path at all. For the two markers the words hold
  // the path alone and the kind tells what to do with it.
  struct Case {
    const char* command;
    LaunchKind kind;
    Words words;
  } cases[] = {
      {"ed %", LaunchKind::Command, {"ed", path}},
      {"ed --file=% %", LaunchKind::Command, {"ed", "--file=" + path, "%"}},
      {"\"my ed\" \"%\"", LaunchKind::Command, {"my ed", path}},
      {"ed \"a %b\"", LaunchKind::Command, {"ed", "a " + path + "b"}},
      {"viewer", LaunchKind::Command, {"viewer"}},
      {"ed 100%%", LaunchKind::Command, {"ed", "100" + path + "%"}},
      {kRunMarker, LaunchKind::RunFile, {path}},
      {kHelpMarker, LaunchKind::OpenHelp, {path}},
  };
  for (const auto& c : cases) {
    Launch l = BuildLaunch(c.command, path);
    EXPECT_EQ(l.kind, c.kind) << c.command;
    EXPECT_EQ(l.words, c.words) << c.command;
  }
}

// The list ends at txt_3, which is empty, so txt_4 is not offered although it has a command.
// Command 1 is exempt from this: LZH gives one empty line, while an extension without a row gives
// no lines.
TEST(MenuLines, OffersTheCommandsOfTheExtensionUpToTheFirstEmptyOne) {
  AssocTableData t = BuildAssocTable({{"EXE", "実行ファイル"},
                                      {"EXE_1", kRunMarker},
                                      {"txt", "text"},
                                      {"txt_1", "ed %"},
                                      {"txt_2", "view %"},
                                      {"txt_3", ""},
                                      {"txt_4", "skipped %"},
                                      {"LZH", "archive"},
                                      {"LZH_1", ""}});
  struct Case {
    const char* file;
    Words lines;
  } cases[] = {
      {"/d/a.TXT", {"ed %", "view %"}},  // the stored "txt" matches any case
      {"/d/a.txt", {"ed %", "view %"}},
      {"/d/setup.exe", {kRunMarker}},
      {"/d/a.lzh", {""}},  // command 1 is always offered
      {"/d/a.doc", {}},
      {"/d/Xtxt", {"ed %", "view %"}},  // the last three characters, dot or not
      {"tx", {}},
  };
  // A name shorter than three characters, like "tx", has no extension to look up and gets an empty
  // list.
  for (const auto& c : cases) EXPECT_EQ(MenuLines(c.file, t), c.lines) << c.file;
}

}  // namespace
}  // namespace vu::launch
