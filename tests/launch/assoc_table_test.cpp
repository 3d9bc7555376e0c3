/*
 * Checks how a flat list of settings keys becomes the association table. Four tests hand their
 * entries straight to BuildAssocTable; the last two write the fixed entries into a temporary store
 * and read them back, one of them also through the shared table that LoadAssocTable fills. Key
 * order matters throughout: an extension key opens a row, and its command keys count only when
 * they come after it.
 */
#include "launch/assoc_table.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_settings.h"

namespace vu {
namespace {

TEST(AssocTable, BuildsRowsFromKeysInStoreOrder) {
  // Its own key, "_1" with a command, "_3" empty; "_7" and a command key that
  // comes before its extension are ignored.
  auto t = BuildAssocTable({{"DOC_1", "early %"},
                            {"TXT", "テキスト"},
                            {"TXT_1", "editor %"},
                            {"TXT_3", ""},
                            {"TXT_7", "ignored"},
                            {"DOC", "文書"},
                            {"TX", "too short"},
                            {"TXTX", "ignored too"}});
  // "TX" and "TXTX" open no row because they are not three characters long, which leaves TXT and
  // DOC.
  ASSERT_EQ(t.Count(), 2);
  EXPECT_EQ(t.rows[0], (AssocRow{"TXT", "editor %", "", "", "", "", "テキスト"}));
  EXPECT_EQ(t.rows[1], (AssocRow{"DOC", "", "", "", "", "", "文書"}));
}

TEST(AssocTable, CommandKeysFindTheirExtensionWithoutCase) {
  // The store takes "txt_1" and "TXT_1" for one key, so the loader does too.
  auto t = BuildAssocTable({{"txt", "c"}, {"TXT_1", "ed %"}, {"Txt_2", "view %"}});
  ASSERT_EQ(t.Count(), 1);
  // Column 0 keeps the spelling of the extension key, "txt", whatever case the command keys use.
  EXPECT_EQ(t.rows[0], (AssocRow{"txt", "ed %", "view %", "", "", "", "c"}));
}

TEST(AssocTable, KeepsTheFirst301Extensions) {
  settings::Entries e;
  // Nine more than fit: "301" to "309" are dropped together with their "_2" keys, and "300" is the
  // last row.
  for (int i = 0; i < 310; ++i) {
    char ext[4];
    std::snprintf(ext, sizeof ext, "%03d", i);
    e.emplace_back(ext, "c");
    e.emplace_back(std::string(ext) + "_2", "cmd");
  }
  auto t = BuildAssocTable(e);
  EXPECT_EQ(t.Count(), 301);
  EXPECT_EQ(t.rows[300][0], "300");
  EXPECT_EQ(t.rows[300][2], "cmd");
}

TEST(AssocTable, ExtensionsCountCharactersNotBytes) {
  // Three characters but nine bytes in UTF-8, so a byte count would refuse it.
  auto t = BuildAssocTable({{"日本語", "c"}, {"日本語_2", "x"}});
  ASSERT_EQ(t.Count(), 1);
  EXPECT_EQ(t.rows[0][2], "x");
}

TEST(AssocTable, FixedEntriesAreWrittenEveryStartAndLoaded) {
  testing::TempSettings temp;
  WriteFixedAssociations();
  WriteSetting(kAssocSection, "EXE_1", "changed");
  // Deleted outside the program: written again, and its command still loads.
  RemoveSetting(kAssocSection, "HLP");
  WriteFixedAssociations();
  LoadAssocTable();
  auto entries = ReadSectionEntries(kAssocSection);
  ASSERT_TRUE(entries.has_value());
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE_1", ""), kRunMarker);
  EXPECT_EQ(ReadSetting(kAssocSection, "HLP", ""), "ヘルプファイル");
  ASSERT_EQ(AssocTable().Count(), 2);
  EXPECT_EQ(AssocTable().rows[0][0], "EXE");
  EXPECT_EQ(AssocTable().rows[0][1], kRunMarker);
  // HLP was written again behind the old HLP_1, so its command loads only if HLP_1 was also
  // written anew after it.
  EXPECT_EQ(AssocTable().rows[1][1], kHelpMarker);
}

TEST(AssocTable, FirstStartWithEmptyStoreHoldsExactlyTheFixedKeys) {
  testing::TempSettings temp;
  WriteFixedAssociations();
  auto entries = ReadSectionEntries(kAssocSection);
  ASSERT_TRUE(entries.has_value());
  settings::Entries expected = {{"EXE", "実行ファイル"},
                                {"EXE_1", "実行　＜変更不可能＞"},
                                {"HLP", "ヘルプファイル"},
                                {"HLP_1", "ヘルプを開く　＜変更不可＞"}};
  // The comparison covers order as well as content, and shows that no empty "_2" to "_5" keys are
  // written for the fixed entries.
  EXPECT_EQ(*entries, expected);
}

}  // namespace
}  // namespace vu
