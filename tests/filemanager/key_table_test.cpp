/*
 * Checks the two lookups that turn keyboard input into file manager commands, CharAction for typed
 * characters and KeyDownAction for key codes, and then holds the captions of CommandButtons
 * against them. The first two tests compare fixed rows; the third cuts the key out of each caption
 * and feeds it back through the lookups, so a caption and its key cannot drift apart.
 */
#include "filemanager/key_table.h"

#include <gtest/gtest.h>

#include <set>

namespace vu {
namespace {

TEST(KeyTable, LettersInEitherCaseControlCharactersAndDigits) {
  // The digits count drives up from A, and 0 stands after 9: 1 gives A, 9 gives I, 0 gives J. The
  // full-width ｃ must give None, so width is not folded as case is.
  struct { char32_t ch; FmCommand command; char drive; } cases[] = {
      {U'c', FmCommand::Copy, 0},     {U'C', FmCommand::Copy, 0},       {U'm', FmCommand::Move, 0},
      {U'd', FmCommand::Delete, 0},   {U'r', FmCommand::Rename, 0},     {U'k', FmCommand::MakeDir, 0},
      {U'a', FmCommand::Attributes, 0}, {U'j', FmCommand::Jump, 0},     {U'o', FmCommand::Reload, 0},
      {U'x', FmCommand::Run, 0},      {U'n', FmCommand::Minimize, 0},   {U'u', FmCommand::Unpack, 0},
      {U'p', FmCommand::Pack, 0},     {U'v', FmCommand::View, 0},       {U'Q', FmCommand::Quit, 0},
      {U' ', FmCommand::CountMark, 0}, {27, FmCommand::Hide, 0},        {13, FmCommand::OpenEntry, 0},
      {8, FmCommand::GoParent, 0},    {U'1', FmCommand::Drive, 'A'},    {U'3', FmCommand::Drive, 'C'},
      {U'9', FmCommand::Drive, 'I'},  {U'0', FmCommand::Drive, 'J'},    {U'b', FmCommand::None, 0},
      {U'z', FmCommand::None, 0},     {U'ｃ', FmCommand::None, 0},      {U'.', FmCommand::None, 0},
  };
  for (auto c : cases) {
    KeyAction a = CharAction(c.ch);
    EXPECT_EQ(a.command, c.command) << static_cast<unsigned>(c.ch);
    EXPECT_EQ(a.drive, c.drive) << static_cast<unsigned>(c.ch);
  }
}

TEST(KeyTable, KeyDownCodes) {
  EXPECT_EQ(KeyDownAction(kVkHome).command, FmCommand::SelectAll);
  EXPECT_EQ(KeyDownAction(kVkLeft).command, FmCommand::GoParent);
  EXPECT_EQ(KeyDownAction(kVkRight).command, FmCommand::EnterDir);
  EXPECT_EQ(KeyDownAction(kVkF1).command, FmCommand::Catalog);
  EXPECT_EQ(KeyDownAction(kVkF2).command, FmCommand::AssocList);
  EXPECT_EQ(KeyDownAction(38).command, FmCommand::None);  // Up moves only
}

TEST(KeyTable, EveryButtonCaptionNamesTheKeyThatRunsItsCommand) {
  std::set<FmCommand> seen;
  for (const auto& b : CommandButtons()) {
    EXPECT_TRUE(seen.insert(b.command).second) << b.name;
    std::string caption = b.caption;
    // The key follows the last slash. Without a slash, rfind gives npos, npos + 1 wraps to 0, and
    // the whole caption is taken as the key.
    std::string key = caption.substr(caption.rfind('/') + 1);
    if (key == "ESC") {
      EXPECT_EQ(CharAction(27).command, b.command) << b.name;
    } else if (key == "HOME") {
      EXPECT_EQ(KeyDownAction(kVkHome).command, b.command) << b.name;
    } else if (key == "Ｊ") {  // full-width letters in two captions
      EXPECT_EQ(CharAction(U'J').command, b.command) << b.name;
    } else if (key == "Ａ") {
      EXPECT_EQ(CharAction(U'A').command, b.command) << b.name;
    } else {
      // A full-width letter takes three bytes in UTF-8, hence the branches above; another such key
      // stops here instead of being cut to its first byte.
      ASSERT_EQ(key.size(), 1u) << b.name;
      EXPECT_EQ(CharAction(static_cast<char32_t>(key[0])).command, b.command) << b.name;
    }
  }
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace vu
