#include "search/ui/frmDoumei.h"

#include <QLabel>
#include <QProgressBar>

#include "catalog/ui/catalog_window.h"
#include "platform/ui/message_box.h"
#include "search/ui/search_start.h"
#include "state/shared_state.h"

namespace vu {

frmDoumei::frmDoumei() : SearchWindowOf("frmDoumei", "同名ファイル検索", "同名検索") {
  QMenu* copy = AddMenu("コピー", "f357");
  AddAction(copy, "テキストファイル", "f951", &SearchResultWindow::ExportToFile);
  AddAction(copy, "クリップボード", "f497", &SearchResultWindow::ExportToClipboard);
  AddAction(nullptr, "フォント", "kcd112", &SearchResultWindow::FontCommand);
  AddAction(nullptr, "終了", "f112", &SearchResultWindow::ReturnCommand);
}

frmDoumei::~frmDoumei() = default;

bool frmDoumei::Load() {
  Restore();
  if (std::string why = PendingChangeText(); !why.empty()) {
    ui::MsgBox(why, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return false;
  }
  search::DuplicateSearchRequest request;
  if (catalog::Status s = search::LoadDuplicateOptions(WorkingCatalog(), request); !s) {
    ui::MsgBox(s.error, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return false;
  }
  request.disks = SelectedSearchDisks();
  request.threads = WindowSearchThreads();
  search_ = search::DuplicateSearch::Start(WorkingCatalog(), std::move(request));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  Label1->setText(QString::fromUtf8("ファイル名読み込み中"));
  StartTimer();
  return true;
}

void frmDoumei::ShowProgress(const search::SearchStep& step) {
  const bool reading = search_->phase() == search::DuplicateSearch::Phase::Reading;
  if (!reading) Label1->setText(QString::fromUtf8("検索中です..."));
  ProgressBar1->setValue(step.progress.Percent());
  ShowCaption(std::to_string(step.progress.Percent()) + (reading ? "%読み込み中" : "%検索中"));
}

std::vector<SearchResultModel::Key> frmDoumei::ListingKeys() const {
  return {{SearchResultModel::kName}, {SearchResultModel::kDisk}, {SearchResultModel::kDirectory}};
}

std::string frmDoumei::ListingText(std::vector<search::SearchRow> rows) const { return browse::DuplicateListing(rows); }

}  // namespace vu
