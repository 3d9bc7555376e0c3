/*
 * Keeps directories as the keys of one settings section; their values are ignored when listing.
 */
#include "fileops/jump_list.h"

#include "platform/settings/settings_store.h"

namespace vu::fileops {

std::vector<std::string> JumpList::Rows() {
  std::vector<std::string> rows;
  // When the read yields nothing the list is empty, and no error is passed on.
  if (auto entries = ReadSectionEntries(kSection))
    for (const auto& [key, value] : *entries) rows.push_back(key);
  return rows;
}

bool JumpList::Register(const std::string& dir) { return WriteSetting(kSection, dir, "0"); }

bool JumpList::Remove(const std::string& dir) { return RemoveSetting(kSection, dir); }

}  // namespace vu::fileops
