#include "app/assoc_table.h"

#include "platform/text/utf8.h"

namespace vu {

int AssocTableData::Count() const {
  int n = 0;
  while (n < kAssocRows && !rows[n][0].empty()) ++n;
  return n;
}

AssocTableData& AssocTable() {
  static AssocTableData table;
  return table;
}

AssocTableData BuildAssocTable(const settings::Entries& entries) {
  AssocTableData t;
  int n = 0;
  for (const auto& [key, value] : entries) {
    // Lengths count characters, not bytes.
    std::u32string chars = DecodeUtf8Lossless(key);
    if (chars.size() == 3 && n < kAssocRows) {
      t.rows[n][0] = key;
      t.rows[n][6] = value;
      ++n;
      continue;
    }
    if (chars.size() < 3) continue;
    char32_t last = chars.back();
    if (last < U'1' || last > U'5') continue;
    for (int r = 0; r < n; ++r) {
      if (DecodeUtf8Lossless(t.rows[r][0]) == chars.substr(0, 3)) {
        t.rows[r][last - U'0'] = value;
        break;
      }
    }
  }
  return t;
}

void LoadAssocTable() {
  auto entries = ReadSectionEntries(kAssocSection);
  AssocTable() = entries ? BuildAssocTable(*entries) : AssocTableData{};
}

namespace {

// The loader reads a command key only after its extension's key. When the
// extension key was deleted behind the program's back, its command key is
// removed first, so that both are written again in the right order.
void WriteFixedPair(const char* ext, const char* comment, const char* command) {
  const std::string command_key = std::string(ext) + "_1";
  auto entries = ReadSectionEntries(kAssocSection);
  bool ext_first = false;
  if (entries) {
    for (const auto& [key, value] : *entries) {
      if (key == ext) {
        ext_first = true;
        break;
      }
      if (key == command_key) break;
    }
  }
  if (!ext_first) RemoveSetting(kAssocSection, command_key);
  WriteSetting(kAssocSection, ext, comment);
  WriteSetting(kAssocSection, command_key, command);
}

}  // namespace

void WriteFixedAssociations() {
  WriteFixedPair("EXE", "実行ファイル", kRunMarker);
  WriteFixedPair("HLP", "ヘルプファイル", kHelpMarker);
}

}  // namespace vu
