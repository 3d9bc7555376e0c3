// Writing and deleting an extension's keys, and the table loaded after.
#include "launch/assoc_edit.h"

#include <gtest/gtest.h>

#include "launch/assoc_table.h"
#include "platform/settings/settings_store.h"
#include "tests/platform/temp_settings.h"

namespace vu::launch {
namespace {

// Every test starts with a settings store that holds just the two fixed entries, already loaded
// into the shared table. EXE is then rows[0] and HLP is rows[1], so the first extension a test
// saves lands in rows[2].
class AssocEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFixedAssociations();
    LoadAssocTable();
  }
  // A section that cannot be read counts as an empty list, so the comparisons below need no check
  // of their own.
  static settings::Entries Section() { return ReadSectionEntries(kAssocSection).value_or(settings::Entries{}); }
  testing::TempSettings temp_;
};

TEST_F(AssocEditTest, SavesTheSixKeysInOrderAndLoadsTheRow) {
  ASSERT_EQ(SaveAssociation({"TXT", "テキスト", {"ed %", "view %", "", "", ""}}), AssocSave::Saved);
  settings::Entries e = Section();
  // New keys go to the end of the section, so the last six entries are the ones just saved.
  // Stepping back six is within range because the ASSERT above has confirmed the save.
  settings::Entries tail(e.end() - 6, e.end());
  EXPECT_EQ(tail, (settings::Entries{{"TXT", "テキスト"},
                                     {"TXT_1", "ed %"},
                                     {"TXT_2", "view %"},
                                     {"TXT_3", ""},
                                     {"TXT_4", ""},
                                     {"TXT_5", ""}}));
  ASSERT_EQ(AssocTable().Count(), 3);
  // A row is ordered differently from the store: column 0 is the extension, 1 to 5 are the
  // commands and 6 is the comment, which the store keeps first, under the bare extension key.
  EXPECT_EQ(AssocTable().rows[2], (AssocRow{"TXT", "ed %", "view %", "", "", "", "テキスト"}));
  // Saved again under another case: the same keys, overwritten in place.
  ASSERT_EQ(SaveAssociation({"txt", "text", {"other %", "", "", "", ""}}), AssocSave::Saved);
  // An unchanged size shows that "txt" met the "TXT" keys instead of adding six more. Command 2
  // was "view %" and is now empty: a save replaces all five commands, including those left blank.
  EXPECT_EQ(Section().size(), e.size());
  EXPECT_EQ(AssocTable().rows[2][1], "other %");
  EXPECT_EQ(AssocTable().rows[2][2], "");
}

TEST_F(AssocEditTest, RefusesWhatTheTableCouldNotTakeAndWritesNothing) {
  // Length is counted in characters and must be three, so "TX" and "HTMX" both fail. Blanks are
  // refused inside those three, the full-width one included. An empty extension or an empty first
  // command is not an error but NothingToSave.
  struct Case {
    const char* ext;
    const char* command;
    AssocSave result;
  } cases[] = {
      {"", "ed %", AssocSave::NothingToSave},  {"DOC", "", AssocSave::NothingToSave},
      {"C", "ed %", AssocSave::BadExtension},  {"HTMX", "ed %", AssocSave::BadExtension},
      {"A B", "ed %", AssocSave::BadExtension}, {"A\tB", "ed %", AssocSave::BadExtension},
      {"ＡＢ　", "ed %", AssocSave::BadExtension}, {"TX", "ed %", AssocSave::BadExtension},
  };
  const settings::Entries before = Section();
  for (const auto& c : cases) EXPECT_EQ(SaveAssociation({c.ext, "c", {c.command}}), c.result) << c.ext;
  // Compared once after the loop, so a key written by any of the refused cases shows up here.
  EXPECT_EQ(Section(), before);
  EXPECT_EQ(SaveAssociation({"日本語", "c", {"ed %"}}), AssocSave::Saved);  // three characters
}

TEST_F(AssocEditTest, TheFixedEntriesKeepTheirCommentAndFirstLine) {
  // The save reports Saved although the comment and command 1 are not taken over; only "wine %"
  // from command 2 reaches the store.
  ASSERT_EQ(SaveAssociation({"exe", "changed", {"/bin/ed", "wine %", "", "", ""}}), AssocSave::Saved);
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE", ""), kExeComment);
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE_1", ""), kRunMarker);
  EXPECT_EQ(ReadSetting(kAssocSection, "EXE_2", ""), "wine %");
  ASSERT_EQ(SaveAssociation({"HLP", "x", {"y", "", "", "", ""}}), AssocSave::Saved);
  EXPECT_EQ(AssocTable().rows[1][1], kHelpMarker);
  EXPECT_EQ(AssocTable().rows[1][6], kHelpComment);
  EXPECT_FALSE(DeleteAssociation("exe"));
  EXPECT_FALSE(DeleteAssociation("HLP"));
  EXPECT_EQ(AssocTable().Count(), 2);
}

TEST_F(AssocEditTest, DeleteRemovesTheSixKeysAndTheRow) {
  SaveAssociation({"TXT", "t", {"ed %", "b", "c", "d", "e"}});
  SaveAssociation({"DOC", "d", {"ed %"}});
  ASSERT_TRUE(DeleteAssociation("TXT"));
  // The fallback "gone" differs from an empty value, so a key that was only blanked would fail
  // here.
  for (const char* k : {"TXT", "TXT_1", "TXT_2", "TXT_3", "TXT_4", "TXT_5"})
    EXPECT_EQ(ReadSetting(kAssocSection, k, "gone"), "gone") << k;
  ASSERT_EQ(AssocTable().Count(), 3);
  // DOC was in rows[3] and moves up into the place TXT left.
  EXPECT_EQ(AssocTable().rows[2][0], "DOC");
}

TEST_F(AssocEditTest, ACommandKeyStoredAheadOfItsExtensionIsWrittenAgainAfterIt) {
  // The extension key was deleted behind the program's back, then typed again.
  SaveAssociation({"TXT", "t", {"ed %", "view %"}});
  // TXT_1 and TXT_2 now stand ahead of any TXT key. Overwriting them in place would lose them at
  // the next load, which skips a command that precedes its extension.
  RemoveSetting(kAssocSection, "TXT");
  ASSERT_EQ(SaveAssociation({"TXT", "t", {"new %"}}), AssocSave::Saved);
  EXPECT_EQ(AssocTable().rows[2], (AssocRow{"TXT", "new %", "", "", "", "", "t"}));
  // The same for a fixed entry, whose other lines are kept.
  WriteSetting(kAssocSection, "EXE_2", "wine %");
  RemoveSetting(kAssocSection, "EXE");
  WriteFixedAssociations();
  LoadAssocTable();
  // EXE was added again behind HLP and TXT, so it is now the third row.
  EXPECT_EQ(AssocTable().rows[2][0], "EXE");
  EXPECT_EQ(AssocTable().rows[2][1], kRunMarker);
  EXPECT_EQ(AssocTable().rows[2][2], "wine %");
}

TEST_F(AssocEditTest, ANewExtensionFindsNoRowWhenAll301AreInUse) {
  // 299 extensions from "000" to "298", which with the two fixed ones makes 301. Each is three
  // digits, so ext has room for the terminator.
  for (int i = 0; i < kAssocRows - 2; ++i) {  // beside EXE and HLP
    char ext[4];
    std::snprintf(ext, sizeof ext, "%03d", i);
    WriteSetting(kAssocSection, ext, "");
  }
  LoadAssocTable();
  ASSERT_TRUE(AssocTableFull());
  EXPECT_EQ(SaveAssociation({"NEW", "n", {"ed %"}}), AssocSave::TableFull);
  EXPECT_EQ(ReadSetting(kAssocSection, "NEW", "none"), "none");
  // A full table blocks only extensions that need a new row; "000" has one and can still be
  // changed.
  EXPECT_EQ(SaveAssociation({"000", "now", {"ed %"}}), AssocSave::Saved);  // one already there
}

}  // namespace
}  // namespace vu::launch
