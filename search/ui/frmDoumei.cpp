/*
 * Starts the duplicate search while the constructor's argument is evaluated, before any widget
 * exists, and parks the search or the reason it failed in started_. Load moves the search to
 * search_ and starts the timer; StepSearch and ShowProgress dereference search_, so they need a
 * Load that returned true.
 */
#include "search/ui/frmDoumei.h"

#include <QLabel>
#include <QProgressBar>

#include "catalog/ui/catalog_window.h"
#include "platform/ui/message_box.h"
#include "search/ui/search_start.h"
#include "state/shared_state.h"

namespace vu {

frmDoumei::frmDoumei() : frmDoumei(StartSearch()) {}

frmDoumei::frmDoumei(Started started)
    : SearchWindowOf("frmDoumei", "同名ファイル検索", "同名検索"), started_(std::move(started)) {
  QMenu* copy = AddMenu("コピー", "f357");
  AddAction(copy, "テキストファイル", "f951", &SearchResultWindow::ExportToFile);
  AddAction(copy, "クリップボード", "f497", &SearchResultWindow::ExportToClipboard);
  AddAction(nullptr, "フォント", "kcd112", &SearchResultWindow::FontCommand);
  AddAction(nullptr, "終了", "f112", &SearchResultWindow::ReturnCommand);
}

frmDoumei::~frmDoumei() = default;

frmDoumei::Started frmDoumei::StartSearch() {
  Started started;
  // Each early return leaves search null with why set; Load tells failure by the null pointer.
  if (started.why = PendingChangeText(); !started.why.empty()) return started;
  search::DuplicateSearchRequest request;
  if (catalog::Status s = search::LoadDuplicateOptions(WorkingCatalog(), request); !s) {
    started.why = s.error;
    return started;
  }
  request.disks = SelectedSearchDisks();
  request.threads = WindowSearchThreads();
  started.search = search::DuplicateSearch::Start(WorkingCatalog(), std::move(request));
  return started;
}

bool frmDoumei::Load() {
  Restore();
  if (!started_.search) {
    ui::MsgBox(started_.why, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return false;
  }
  search_ = std::move(started_.search);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  Label1->setText(QString::fromUtf8("ファイル名読み込み中"));
  StartTimer();
  return true;
}

search::SearchStep frmDoumei::StepSearch(std::size_t max_rows, std::chrono::milliseconds wait) {
  // Each row straight into the list's storage, without a string a cell.
  SearchResultModel& list = *model();
  return search_->Step(max_rows, wait,
                       [&list](std::string_view name, std::string_view disk, std::string_view directory,
                               std::string_view title) { list.Add(name, disk, directory, title); });
}

void frmDoumei::ShowProgress(const search::SearchStep& step) {
  // Percent counts within the current phase, so the figure can drop when reading ends and listing
  // begins. The label is changed only then, as Load has already set the reading text.
  const bool reading = search_->phase() == search::DuplicateSearch::Phase::Reading;
  if (!reading) Label1->setText(QString::fromUtf8("検索中です..."));
  ShowBar(step.progress.Percent());
  ShowCaption(std::to_string(step.progress.Percent()) + (reading ? "%読み込み中" : "%検索中"));
}

std::vector<SearchResultModel::Key> frmDoumei::ListingKeys() const {
  // Name first, so that files of one name stay together; disk and directory order them within the
  // group.
  return {{SearchResultModel::kName}, {SearchResultModel::kDisk}, {SearchResultModel::kDirectory}};
}

std::string frmDoumei::ListingText(std::vector<search::SearchRow> rows) const { return browse::DuplicateListing(rows); }

}  // namespace vu
