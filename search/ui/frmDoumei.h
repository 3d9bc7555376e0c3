// The results of the duplicate-name search over the SelectedDisks, under
// the options of kankyo5.dat: the names are read ("ファイル名読み込み中"),
// then the groups are listed ("検索中です..."). The list has no header
// sort; an export sorts it and the sort stays.
#pragma once

#include <memory>

#include "search/duplicate_search.h"
#include "search/ui/result_window.h"

namespace vu {

class frmDoumei : public SearchWindowOf<search::DuplicateSearch> {
  Q_OBJECT
 public:
  frmDoumei();
  ~frmDoumei() override;

  // The load: options, placement, font, the search started. False (after
  // saying why) when it cannot start: the window is then to be closed.
  bool Load();

 protected:
  void ShowProgress(const search::SearchStep& step) override;
  std::vector<SearchResultModel::Key> ListingKeys() const override;
  std::string ListingText(std::vector<search::SearchRow> rows) const override;

};

}  // namespace vu
