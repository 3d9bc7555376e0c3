/*
 * Maps typed characters and key-down codes to file manager commands, and holds the layout of the
 * buttons for the same commands. Characters and key codes have separate functions because their
 * numbers overlap: 112 is F1 as a key code but 'p' as a character. Both answer with
 * FmCommand::None for input they do not know, which EntryListView uses to let the list search for
 * that character.
 */
#include "filemanager/key_table.h"

namespace vu {
namespace {

struct CharBinding {
  char32_t ch;
  FmCommand command;
};

// Letters are stored in upper case only, since CharAction folds its input before looking here; a
// lower-case entry would never match.
constexpr CharBinding kChars[] = {
    {U' ', FmCommand::CountMark},  {27, FmCommand::Hide},        {13, FmCommand::OpenEntry},
    {8, FmCommand::GoParent},      {U'A', FmCommand::Attributes}, {U'J', FmCommand::Jump},
    {U'O', FmCommand::Reload},     {U'X', FmCommand::Run},        {U'N', FmCommand::Minimize},
    {U'U', FmCommand::Unpack},     {U'P', FmCommand::Pack},       {U'R', FmCommand::Rename},
    {U'M', FmCommand::Move},       {U'V', FmCommand::View},       {U'Q', FmCommand::Quit},
    {U'D', FmCommand::Delete},     {U'K', FmCommand::MakeDir},    {U'C', FmCommand::Copy},
};

// Both widths leave gaps of 105: narrow buttons stand 1200 apart, wide ones 1800, and the two
// kinds of row end at the same right edge, 7455.
constexpr int kWide = 1695, kNarrow = 1095, kHeight = 375;

}  // namespace

KeyAction CharAction(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') ch -= 32;
  for (const auto& b : kChars) {
    if (b.ch == ch) return {b.command};
  }
  // Digits follow the drive letters from A, so '3' gives 'A' + 2, which is 'C', and '9' gives 'I'.
  if (ch >= U'1' && ch <= U'9') return {FmCommand::Drive, static_cast<char>('A' + (ch - U'1'))};
  // 0 comes after 9 here, as the tenth drive.
  if (ch == U'0') return {FmCommand::Drive, 'J'};
  return {};
}

KeyAction KeyDownAction(int vk) {
  switch (vk) {
    case kVkHome: return {FmCommand::SelectAll};
    case kVkLeft: return {FmCommand::GoParent};
    case kVkRight: return {FmCommand::EnterDir};
    case kVkF1: return {FmCommand::Catalog};
    case kVkF2: return {FmCommand::AssocList};
    default: return {};
  }
}

// Built on the first call and kept, so the reference stays valid for later callers.
const std::vector<CommandButton>& CommandButtons() {
  static const std::vector<CommandButton> kButtons = {
      {FmCommand::Copy, "Command1", "コピー/C", 3960, 2520, kNarrow, kHeight},
      {FmCommand::Delete, "Command4", "削除/D", 5160, 2520, kNarrow, kHeight},
      {FmCommand::Reload, "Command15", "再読込み/O", 6360, 2520, kNarrow, kHeight},
      {FmCommand::Move, "Command8", "移動/M", 3960, 3000, kNarrow, kHeight},
      {FmCommand::View, "Command6", "表示/V", 5160, 3000, kNarrow, kHeight},
      {FmCommand::Jump, "Command9", "ジャンプ/Ｊ", 6360, 3000, kNarrow, kHeight},
      {FmCommand::Pack, "Command3", "圧縮/P", 3960, 3480, kNarrow, kHeight},
      {FmCommand::Rename, "Command10", "名前変更/R", 5160, 3480, kNarrow, kHeight},
      {FmCommand::Attributes, "Command16", "属性変更/Ａ", 6360, 3480, kNarrow, kHeight},
      {FmCommand::Unpack, "Command5", "解凍/U", 3960, 3960, kNarrow, kHeight},
      {FmCommand::Run, "Command14", "実行/X", 5160, 3960, kNarrow, kHeight},
      {FmCommand::MakeDir, "Command2", "ディレクトリ作成/K", 3960, 4440, kWide, kHeight},
      {FmCommand::SelectAll, "Command12", "全て選択/HOME", 5760, 4440, kWide, kHeight},
      {FmCommand::Hide, "Command7", "隠す/ESC", 3960, 4920, kNarrow, kHeight},
      {FmCommand::Minimize, "Command13", "最小化/N", 5160, 4920, kNarrow, kHeight},
      {FmCommand::Quit, "Command11", "終了/Q", 6360, 4920, kNarrow, kHeight},
  };
  return kButtons;
}

}  // namespace vu
