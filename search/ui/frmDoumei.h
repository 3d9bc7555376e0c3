// The results of the duplicate-name search over the SelectedDisks, under
// the options of kankyo5.dat: the names are read ("ファイル名読み込み中"),
// then the groups are listed ("検索中です..."). The list has no header
// sort; an export sorts it and the sort stays.
#pragma once

#include <memory>
#include <string>

#include "search/duplicate_search.h"
#include "search/ui/result_window.h"

namespace vu {

class frmDoumei : public SearchWindowOf<search::DuplicateSearch> {
  Q_OBJECT
 public:
  frmDoumei();
  ~frmDoumei() override;

  // The load: placement and font, then the search (started as the window
  // was made) handed to the timer. False (after saying why) when it could
  // not start: the window is then to be closed.
  bool Load();

 protected:
  search::SearchStep StepSearch(std::size_t max_rows, std::chrono::milliseconds wait) override;
  void ShowProgress(const search::SearchStep& step) override;
  std::vector<SearchResultModel::Key> ListingKeys() const override;
  std::string ListingText(std::vector<search::SearchRow> rows) const override;

 private:
  // The search started before the widgets are built, so that its workers
  // read while the window is made; or why it could not start, which Load
  // says.
  struct Started {
    std::unique_ptr<search::DuplicateSearch> search;
    std::string why;
  };
  static Started StartSearch();
  explicit frmDoumei(Started started);

  Started started_;
};

}  // namespace vu
