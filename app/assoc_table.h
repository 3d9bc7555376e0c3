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

using AssocRow = std::array<std::string, 7>;

struct AssocTableData {
  std::array<AssocRow, kAssocRows> rows;
  // Rows in use: the first row whose slot 0 is empty ends the table.
  int Count() const;
};

AssocTableData& AssocTable();

// Builds a table from the section's entries in store order. A three-character
// key starts a row (at most 301); another key "EXT_n" puts its value in slot
// n (1 to 5) of the first row for EXT, if that row came before it.
AssocTableData BuildAssocTable(const settings::Entries& entries);

// Empties AssocTable() and fills it again from the store.
void LoadAssocTable();

// Writes "EXE", "EXE_1", "HLP", "HLP_1" with their fixed values, in this order.
void WriteFixedAssociations();

}  // namespace vu
