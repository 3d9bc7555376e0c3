// The file manager's window as the program starts it, for the tests that
// drive it: the commands, the viewer, opening an entry.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "filemanager/ui/entry_list.h"
#include "filemanager/ui/frmNowFiles.h"
#include "state/shared_state.h"

namespace vu::testing {

// Started in `dir` (its data directory): loaded, shown, the list focused.
inline std::unique_ptr<frmNowFiles> OpenFileManager(const std::string& dir) {
  Shared().DataDir = dir;
  auto w = std::make_unique<frmNowFiles>();
  w->Load();
  w->show();
  w->FocusList();
  QApplication::processEvents();
  return w;
}

// The texts of the list's entries, in their order.
inline std::vector<std::string> ListedEntries(const frmNowFiles& w) {
  std::vector<std::string> out;
  for (const auto& e : w.List1->entryModel()->entries()) out.push_back(e.text);
  return out;
}

// The row of the entry `text`; -1 when it is not listed.
inline int RowOf(const frmNowFiles& w, const std::string& text) {
  const auto& e = w.List1->entryModel()->entries();
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i].text == text) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace vu::testing
