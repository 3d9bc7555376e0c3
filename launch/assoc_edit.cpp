/*
 * Checks edits to the stored associations and carries them out. A save passes a chain of refusals,
 * then has the text of the two fixed entries forced, and only after that writes its keys; a delete
 * removes the extension's keys one by one. Both change the store first and then reload the shared
 * table, so callers can redraw from AssocTable() as soon as either returns.
 */
#include "launch/assoc_edit.h"

#include "launch/assoc_table.h"
#include "platform/settings/ini_codec.h"
#include "platform/settings/settings_store.h"
#include "platform/text/utf8.h"

namespace vu::launch {

namespace {

bool InTable(const std::string& ext) {
  const auto& t = AssocTable();
  for (int r = 0; r < t.Count(); ++r)
    if (settings::SameName(t.rows[r][0], ext)) return true;
  return false;
}

}  // namespace

bool IsFixedExtension(std::string_view ext) {
  return settings::SameName(ext, "EXE") || settings::SameName(ext, "HLP");
}

bool ExtensionShapeOk(std::string_view ext) {
  std::u32string chars = DecodeUtf8Lossless(ext);
  if (chars.size() != 3) return false;
  for (char32_t c : chars)
    if (c == U' ' || c == U'\t' || c == U'\u3000') return false;
  return true;
}

bool AssocTableFull() { return AssocTable().Count() >= kAssocRows; }

AssocSave SaveAssociation(AssocEntry e) {
  if (e.extension.empty() || e.commands[0].empty()) return AssocSave::NothingToSave;
  if (!ExtensionShapeOk(e.extension)) return AssocSave::BadExtension;
  // A full table still takes changes to an extension that already has a row.
  if (AssocTableFull() && !InTable(e.extension)) return AssocSave::TableFull;
  // The fixed texts go in after the checks, so the caller still has to hand over some first
  // command, which is then replaced.
  if (settings::SameName(e.extension, "EXE")) {
    e.comment = kExeComment;
    e.commands[0] = kRunMarker;
  } else if (settings::SameName(e.extension, "HLP")) {
    e.comment = kHelpComment;
    e.commands[0] = kHelpMarker;
  }
  // All five commands are passed, so one that was cleared overwrites its old value with an empty
  // one.
  bool written = WriteAssociationKeys(e.extension, e.comment, {e.commands.begin(), e.commands.end()});
  LoadAssocTable();
  return written ? AssocSave::Saved : AssocSave::WriteFailed;
}

bool DeleteAssociation(const std::string& ext) {
  if (IsFixedExtension(ext)) return false;
  RemoveSetting(kAssocSection, ext);
  for (int n = 1; n <= 5; ++n) RemoveSetting(kAssocSection, ext + "_" + std::to_string(n));
  LoadAssocTable();
  return true;
}

}  // namespace vu::launch
