// What the two result windows of the searches share (frmKenShow for names
// and titles, frmDoumei for duplicate names): the bar and the label over
// the list, the list as a model over the rows, the layout, the caption
// while minimized, the font, the exports, the timer that takes the rows
// and the way out, which stops the search and shows the catalog window.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "search/search_types.h"
#include "search/ui/result_model.h"

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTableView;

namespace vu {

class WindowPlacer;

class SearchResultWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `section`: the settings section of placement and font; `restored`: the
  // caption while not minimized.
  SearchResultWindow(const char* section, const char* design_caption, const char* restored);
  ~SearchResultWindow() override;

  // "戻る" / "終了": the window closes, which stops the search.
  void ReturnCommand() { close(); }
  // "フォント": the list's font and text colour, chosen and stored.
  void FontCommand();
  // "テキストファイル" and "クリップボード": the list sorted for the listing
  // and written; nothing for an empty list.
  void ExportToFile();
  void ExportToClipboard();
  // The listing the exports write, after sorting the list for it.
  std::string Listing();

  bool finished() const { return finished_; }
  bool minimized() const { return minimized_; }
  // The time a tick may take rows and how many it takes at a time; a
  // budget of 0 takes one slice per tick (tests that look between ticks).
  void SetTickBudget(std::chrono::microseconds budget, std::size_t slice_rows) {
    tick_budget_ = budget;
    slice_rows_ = slice_rows;
  }
  // The longest tick so far (benchmarks).
  std::chrono::microseconds longest_tick() const { return longest_tick_; }

  QProgressBar* ProgressBar1;
  QLabel* Label1;
  QFrame* Frame1;
  QTableView* ListView1;
  QTimer* Timer1;
  SearchResultModel* model() const { return model_; }

 protected:
  // One step of the search, waiting up to `wait` when nothing is ready:
  // the rows it hands over, in the step or added to the model, go to the
  // list.
  virtual search::SearchStep StepSearch(std::size_t max_rows, std::chrono::milliseconds wait) = 0;
  // The bar, the label and, minimized, the caption for a step's progress.
  virtual void ShowProgress(const search::SearchStep& step) = 0;
  virtual void CancelSearch() = 0;
  virtual std::vector<search::DiskFault> Faults() const = 0;
  // The listing's order and text.
  virtual std::vector<SearchResultModel::Key> ListingKeys() const = 0;
  virtual std::string ListingText(std::vector<search::SearchRow> rows) const = 0;

  // Placement and font from the settings; the timer started.
  void Restore();
  void StartTimer();
  // "検索終わりました", the bar full, "検索終了" when minimized, and one box
  // naming each disk that could not be read whole.
  void Finish();
  // The caption for now: `minimized_text` while minimized, else the
  // restored caption.
  void ShowCaption(const std::string& minimized_text);
  // The bar at `value`, painted with the window's next paint. A progress
  // bar otherwise repaints itself on the spot each time its value moves a
  // pixel, a flush of its own a hundred times in a search.
  void ShowBar(int value);
  QMenu* AddMenu(const char* caption, const char* name);
  void AddAction(QMenu* menu, const char* caption, const char* name, void (SearchResultWindow::*slot)());

  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  WindowPlacer* placer_ = nullptr;
  void Tick();
  void Arrange();
  // Every row one line of the list's font.
  void FitRows();

  const char* section_;
  const char* restored_;
  SearchResultModel* model_;
  bool finished_ = false;
  bool minimized_ = false;
  bool left_ = false;
  std::string minimized_text_;
  std::chrono::microseconds longest_tick_{0};
  std::chrono::microseconds tick_budget_{7000};
  std::size_t slice_rows_ = 2000;
};


// What a result window only passes on to its search (NameSearch or
// DuplicateSearch), which it starts in its Load.
template <class Search>
class SearchWindowOf : public SearchResultWindow {
 public:
  using SearchResultWindow::SearchResultWindow;

 protected:
  search::SearchStep StepSearch(std::size_t max_rows, std::chrono::milliseconds wait) override {
    return search_->Step(max_rows, wait);
  }
  void CancelSearch() override {
    if (search_) search_->Cancel();
  }
  std::vector<search::DiskFault> Faults() const override {
    return search_ ? search_->faults() : std::vector<search::DiskFault>{};
  }

  std::unique_ptr<Search> search_;
};

}  // namespace vu
