/*
 * Turns the flat list of settings entries into the rows of the shared table, and writes an
 * association back in an order this reading understands. Order is what ties the two together: a
 * command entry finds its row only if the extension's own key came earlier. AssocTable() holds the
 * one table of the process, which LoadAssocTable replaces as a whole.
 */
#include "launch/assoc_table.h"

#include "platform/settings/ini_codec.h"
#include "platform/text/utf8.h"

namespace vu {

int AssocTableData::Count() const {
  // The bound is tested first, so a table with all 301 rows in use is not read past its end.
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
    // The last character picks the slot and the first three the row: "TXT_2" goes to slot 2 of
    // "TXT".
    char32_t last = chars.back();
    if (last < U'1' || last > U'5') continue;
    size_t prefix = 0;  // the bytes of the first three characters
    for (int c = 0; c < 3; ++c) {
      size_t len = 0;
      DecodeUtf8At(key, prefix, len);
      prefix += len;
    }
    for (int r = 0; r < n; ++r) {
      if (settings::SameName(t.rows[r][0], std::string_view(key).substr(0, prefix))) {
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

bool WriteAssociationKeys(const std::string& ext, const std::string& comment,
                          const std::vector<std::string>& commands) {
  std::vector<std::string> values(5);
  for (size_t n = 0; n < commands.size() && n < values.size(); ++n) values[n] = commands[n];
  std::vector<bool> rewrite(5, false);
  for (size_t n = 0; n < commands.size() && n < values.size(); ++n) rewrite[n] = true;
  if (auto entries = ReadSectionEntries(kAssocSection)) {
    for (const auto& [key, value] : *entries) {
      // Command keys after the extension's key already stand where the loader reads them, so the
      // search ends here.
      if (settings::SameName(key, ext)) break;
      for (size_t n = 0; n < values.size(); ++n) {
        if (!settings::SameName(key, ext + "_" + std::to_string(n + 1))) continue;
        RemoveSetting(kAssocSection, key);
        // With "TXT_2" stored ahead of "TXT" and one command given, the old value of "TXT_2" is
        // kept here and written again below.
        if (!rewrite[n]) values[n] = value;
        rewrite[n] = true;
      }
    }
  }
  if (!WriteSetting(kAssocSection, ext, comment)) return false;
  for (size_t n = 0; n < values.size(); ++n) {
    // A slot neither given nor moved is left alone, so WriteFixedAssociations does not touch a
    // stored "EXE_2" that follows "EXE".
    if (rewrite[n] && !WriteSetting(kAssocSection, ext + "_" + std::to_string(n + 1), values[n])) return false;
  }
  return true;
}

void WriteFixedAssociations() {
  WriteAssociationKeys("EXE", kExeComment, {kRunMarker});
  WriteAssociationKeys("HLP", kHelpComment, {kHelpMarker});
}

}  // namespace vu
