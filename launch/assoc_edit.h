// Editing the associations: one extension's comment and five command
// lines, written to the "Kakutyou" section and then loaded into
// AssocTable(). The two fixed entries keep their comment and first command
// line whatever the editor holds, and cannot be deleted.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vu::launch {

struct AssocEntry {
  std::string extension;
  std::string comment;
  std::array<std::string, 5> commands;
};

// "EXE" or "HLP", letters in any case.
bool IsFixedExtension(std::string_view ext);

// Three characters, none of them a blank: the only extensions the table
// takes and the menu matches.
bool ExtensionShapeOk(std::string_view ext);

enum class AssocSave {
  Saved,
  NothingToSave,  // no extension or no first command line
  BadExtension,   // not ExtensionShapeOk
  TableFull,      // a new extension, and every row is in use
  WriteFailed,    // the keys written before the failure stay
};

// Writes the extension's key and its five command keys, the empty ones
// included, in that order, then loads the table (also after a failed write).
AssocSave SaveAssociation(AssocEntry entry);

// Removes the extension's six keys and loads the table. False for the
// fixed entries, which stay.
bool DeleteAssociation(const std::string& ext);

// There is no row left for another extension.
bool AssocTableFull();

}  // namespace vu::launch
