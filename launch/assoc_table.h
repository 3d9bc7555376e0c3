// The extension association table: up to 301 rows of seven slots, filled
// from the "Kakutyou" settings section.
//
//   slot 0      the extension, three characters as stored ("EXE")
//   slots 1-5   command lines 1 to 5 (empty means none)
//   slot 6      the comment shown in the association list
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/settings/settings_store.h"

namespace vu {

inline constexpr int kAssocRows = 301;
inline constexpr const char* kAssocSection = "Kakutyou";
// The command lines the launch menu recognises as markers.
inline constexpr const char* kRunMarker = "実行　＜変更不可能＞";
inline constexpr const char* kHelpMarker = "ヘルプを開く　＜変更不可＞";
// The comments of the two fixed entries "EXE" and "HLP".
inline constexpr const char* kExeComment = "実行ファイル";
inline constexpr const char* kHelpComment = "ヘルプファイル";

using AssocRow = std::array<std::string, 7>;

struct AssocTableData {
  std::array<AssocRow, kAssocRows> rows;
  // Rows in use: the first row whose slot 0 is empty ends the table.
  int Count() const;
};

AssocTableData& AssocTable();

// Builds a table from the section's entries in store order. A three-character
// key starts a row (at most 301); another key "EXT_n" puts its value in slot
// n (1 to 5) of the first row for EXT, if that row came before it. Keys
// compare without ASCII case, as the store compares them.
AssocTableData BuildAssocTable(const settings::Entries& entries);

// Empties AssocTable() and fills it again from the store.
void LoadAssocTable();

// Writes an extension's key (its comment) and then its command keys "_1",
// "_2", ... for `commands` in order. The loader reads a command key only
// after its extension's key, so a command key stored ahead of it (the
// extension key deleted behind the program's back) is removed first and
// written again after it, its value kept unless `commands` gives one.
// False at the first write that fails; what came before it stays.
bool WriteAssociationKeys(const std::string& ext, const std::string& comment,
                          const std::vector<std::string>& commands);

// Writes "EXE", "EXE_1", "HLP", "HLP_1" with their fixed values, in this order.
void WriteFixedAssociations();

}  // namespace vu
