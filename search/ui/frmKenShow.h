// The results of the search by file name or title: SearchPattern over the
// SelectedDisks, hits listed as the search hands them over, the list
// sorted by a header click (one toggle: ascending, descending, ...).
#pragma once

#include <memory>

#include "search/name_search.h"
#include "search/ui/result_window.h"

namespace vu {

class frmKenShow : public SearchWindowOf<search::NameSearch> {
  Q_OBJECT
 public:
  frmKenShow();
  ~frmKenShow() override;

  // The load: placement, font, the search started. False (after saying
  // why) when the search cannot start: the window is then to be closed.
  bool Load();
  void ColumnClick(int column);

 protected:
  void ShowProgress(const search::SearchStep& step) override;
  std::vector<SearchResultModel::Key> ListingKeys() const override;
  std::string ListingText(std::vector<search::SearchRow> rows) const override;

 private:
  bool sort_toggle_ = false;
  int bar_scale_ = 1;  // records per step of the bar, for totals past its range
};

}  // namespace vu
