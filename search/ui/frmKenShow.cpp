/*
 * Builds the request from the shared search mode, pattern and chosen disks, starts the search and
 * shows its hits with a bar counted in records. Load must succeed before progress is shown, since
 * it sets the bar's scale.
 */
#include "search/ui/frmKenShow.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

#include <climits>

#include "catalog/ui/catalog_window.h"
#include "platform/ui/message_box.h"
#include "search/ui/search_start.h"
#include "state/shared_state.h"

namespace vu {

frmKenShow::frmKenShow() : SearchWindowOf("frmKenShow", "検索結果", "ファイル名検索") {
  QMenu* copy = AddMenu("コピー", "pppCopy");
  AddAction(copy, "テキストファイル", "gd154", &SearchResultWindow::ExportToFile);
  AddAction(copy, "クリップボード", "gd652", &SearchResultWindow::ExportToClipboard);
  AddAction(nullptr, "フォント", "ccFontChange", &SearchResultWindow::FontCommand);
  AddAction(nullptr, "戻る", "pppEnd", &SearchResultWindow::ReturnCommand);
  ListView1->horizontalHeader()->setSectionsClickable(true);
  connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmKenShow::ColumnClick);
}

frmKenShow::~frmKenShow() = default;

bool frmKenShow::Load() {
  const auto& s = Shared();
  Restore();
  if (std::string why = PendingChangeText(); !why.empty()) {
    ui::MsgBox(why, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return false;
  }
  search::NameSearchRequest request;
  // Only mode 2 searches names; any other value searches titles.
  request.field = s.SearchMode == 2 ? search::SearchField::Name : search::SearchField::Title;
  request.pattern = s.SearchPattern;
  request.disks = SelectedSearchDisks();
  request.threads = WindowSearchThreads();
  // Summed in 64 bits, as many disks together can pass an int, and before the request is moved
  // into Start.
  std::int64_t total = 0;
  for (const auto& d : request.disks) total += std::max(0, d.file_count);
  if (catalog::Status st = search::NameSearch::Start(WorkingCatalog(), std::move(request), search_); !st) {
    ui::MsgBox(st.error, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return false;
  }
  // Keeps the range within an int: 5,000,000,000 records give a scale of 3 and a range of
  // 1,666,666,666, while a small total gives a scale of 1. With no records the range is 0 to 1,
  // because Qt shows a bar of 0 to 0 as busy.
  bar_scale_ = static_cast<int>(total / INT_MAX + 1);
  ProgressBar1->setRange(0, total > 0 ? static_cast<int>(total / bar_scale_) : 1);
  ProgressBar1->setValue(0);
  Label1->setText(QString::fromUtf8("検索中"));
  StartTimer();
  return true;
}

// The toggle is shared by the columns: a first click on the name sorts ascending, and a next click
// on the disk then sorts descending.
void frmKenShow::ColumnClick(int column) {
  // The toggle set: descending; clear: ascending. It turns at each click.
  const bool ascending = !sort_toggle_;
  sort_toggle_ = !sort_toggle_;
  model()->SortBy({{static_cast<SearchResultModel::Column>(column), ascending}});
}

void frmKenShow::ShowProgress(const search::SearchStep& step) {
  ShowBar(static_cast<int>(step.progress.done / bar_scale_));
  ShowCaption(std::to_string(step.progress.Percent()) + "%検索中");
}

std::vector<SearchResultModel::Key> frmKenShow::ListingKeys() const {
  return {{SearchResultModel::kDisk}, {SearchResultModel::kDirectory}, {SearchResultModel::kName}};
}

std::string frmKenShow::ListingText(std::vector<search::SearchRow> rows) const { return browse::SearchListing(rows); }

}  // namespace vu
