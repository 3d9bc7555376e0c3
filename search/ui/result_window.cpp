/*
 * Drives a result window from construction to close. Timer1 calls Tick, which takes rows from the
 * subclass's StepSearch in slices and passes them to model_, until a step reports the end and
 * Finish stops the timer. The exports sort that same model before reading it, so the list on
 * screen changes with them. Restore comes after construction, and closeEvent saves the placement
 * only if it ran.
 */
#include "search/ui/result_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QFontMetrics>
#include <QProgressBar>
#include <QTableView>

#include "browse/listing_export.h"
#include "catalog/ui/catalog_window.h"
#include "platform/ui/choosers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"
#include "state/ui/control_font.h"
#include "state/ui/window_placer.h"
#include "state/window_placement.h"

namespace vu {

namespace {

using ui::PixelsToTwips;
using ui::TwipsRect;
using ui::TwipsToPixels;

const Placement kDefaults{1350, 945, 2970, 6525, WindowState::Normal};
// In twips, one for each model column in Column order; at 15 twips to the pixel, 3000 gives 200
// pixels.
constexpr double kColumnWidths[] = {1520, 1520, 3000, 1520};

}  // namespace

// section_ and restored_ keep the pointers, not copies, so both strings must outlive the window,
// as literals do. The timer is only set up here; StartTimer sets it going.
SearchResultWindow::SearchResultWindow(const char* section, const char* design_caption, const char* restored)
    : section_(section), restored_(restored) {
  setObjectName(section);
  setWindowTitle(QString::fromUtf8(design_caption));
  auto* client = new QWidget(this);
  setCentralWidget(client);

  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setGeometry(TwipsRect(0, 0, 2800, 300));
  Label1 = new QLabel(client);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(2900, 30, 3000, 255));

  Frame1 = new QFrame(client);
  Frame1->setObjectName("Frame1");
  Frame1->setFrameShape(QFrame::Box);
  // A table without grid or row numbers: a list in report view whose rows
  // all have one height, so a list of millions of rows costs nothing to lay
  // out when rows come.
  ListView1 = new QTableView(Frame1);
  ListView1->setObjectName("ListView1");
  ListView1->setShowGrid(false);
  ListView1->setWordWrap(false);
  ListView1->setCornerButtonEnabled(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->verticalHeader()->hide();
  // With fixed sections the default size set in FitRows holds for each row, so no row is measured
  // by its contents.
  ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  model_ = new SearchResultModel(this);
  ListView1->setModel(model_);
  QHeaderView* header = ListView1->horizontalHeader();
  header->setSortIndicatorShown(false);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FitRows();
  for (int i = 0; i < 4; ++i) ListView1->setColumnWidth(i, TwipsToPixels(kColumnWidths[i]));

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1);
  connect(Timer1, &QTimer::timeout, this, &SearchResultWindow::Tick);
}

SearchResultWindow::~SearchResultWindow() = default;

QMenu* SearchResultWindow::AddMenu(const char* caption, const char* name) {
  QMenu* m = menuBar()->addMenu(QString::fromUtf8(caption));
  m->setObjectName(name);
  return m;
}

// A null `menu` puts the action straight on the menu bar. `slot` points to a member of this class,
// so a subclass's own method needs a static_cast.
void SearchResultWindow::AddAction(QMenu* menu, const char* caption, const char* name,
                                   void (SearchResultWindow::*slot)()) {
  QAction* a = menu ? menu->addAction(QString::fromUtf8(caption)) : menuBar()->addAction(QString::fromUtf8(caption));
  a->setObjectName(name);
  connect(a, &QAction::triggered, this, slot);
}

// The font comes before FitRows, which takes the row height from it. The placer is made once and
// belongs to the window, so a second call reuses it.
void SearchResultWindow::Restore() {
  if (!placer_) placer_ = new WindowPlacer(this, {section_, kDefaults, PlacementSave::Geometry});
  placer_->Restore();
  RestoreFont(*ListView1, section_, "L", /*with_color=*/true);
  FitRows();
  setWindowTitle(QString::fromUtf8(restored_));
}

void SearchResultWindow::StartTimer() { Timer1->start(); }

void SearchResultWindow::Tick() {
  const auto start = std::chrono::steady_clock::now();
  // Slices while they bring something (rows, or records read) and the
  // budget lasts. A slice with nothing ready waits for the workers within
  // what is left of the budget, so rows that come meanwhile are taken at
  // once rather than at the next tick; one that brings nothing ends the tick.
  search::SearchStep step;
  bool moved = false;
  do {
    const search::Progress before = step.progress;
    // The cast below drops fractions: 6.4 ms left waits up to 6, and an overspent budget becomes
    // 0, a step without waiting. With a budget of 0 the loop ends after one slice.
    const auto left = tick_budget_ - (std::chrono::steady_clock::now() - start);
    step = StepSearch(slice_rows_, std::max(std::chrono::milliseconds(0),
                                            std::chrono::duration_cast<std::chrono::milliseconds>(left)));
    // pending() counts rows StepSearch added to the model itself. It must be read before Append,
    // which commits them and brings it to 0.
    moved = !step.rows.empty() || model_->pending() != 0 || step.progress.done != before.done ||
            step.progress.total != before.total;
    model_->Append(step.rows);
  } while (!step.finished && moved && std::chrono::steady_clock::now() - start < tick_budget_);
  // Progress goes first, so that the last step's label does not overwrite the closing text from
  // Finish.
  if (!finished_) ShowProgress(step);
  if (step.finished && !finished_) Finish();
  longest_tick_ = std::max(longest_tick_, std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start));
}

void SearchResultWindow::Finish() {
  // The flag and the timer come before the message box, so no further tick is due while it is
  // open.
  finished_ = true;
  Timer1->stop();
  ShowBar(ProgressBar1->maximum());
  Label1->setText(QString::fromUtf8("検索終わりました"));
  ShowCaption("検索終了");
  const std::vector<search::DiskFault> faults = Faults();
  if (!faults.empty()) ui::MsgBox(search::FaultText(faults), ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
}

// The text is kept even while the window is not minimized, so changeEvent can show it later.
void SearchResultWindow::ShowCaption(const std::string& minimized_text) {
  minimized_text_ = minimized_text;
  setWindowTitle(QString::fromUtf8(minimized_ ? minimized_text : restored_));
}

void SearchResultWindow::ShowBar(int value) {
  if (ProgressBar1->value() == value) return;
  ProgressBar1->setUpdatesEnabled(false);
  ProgressBar1->setValue(value);
  ProgressBar1->setUpdatesEnabled(true);  // an update, painted with the rest
}

void SearchResultWindow::Arrange() {
  const double w = PixelsToTwips(centralWidget()->width());
  const double h = PixelsToTwips(centralWidget()->height());
  // The list gets h - 600 twips, 100 at this limit; from here down both widgets hide, before that
  // height could reach zero.
  if (h <= 700) {
    Frame1->hide();
    ListView1->hide();
    return;
  }
  Frame1->setGeometry(TwipsRect(5, 350, w - 100, h - 400));
  // Relative to Frame1, its parent: for w = h = 6000 the frame is 5900 by 5600 and the list 5700
  // by 5400.
  ListView1->setGeometry(TwipsRect(60, 150, w - 300, h - 600));
  Frame1->show();
  ListView1->show();
}

void SearchResultWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  Arrange();
}

void SearchResultWindow::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  minimized_ = isMinimized();
  ShowCaption(minimized_text_);
}

void SearchResultWindow::FontCommand() {
  ui::FontChoice preset{ListView1->font(), ListView1->palette().color(QPalette::Text)};
  // Cancelled, the chooser gives back what it was preset with, and that is stored.
  const ui::FontChoice chosen = ui::ChooseFont(this, preset).value_or(preset);
  ListView1->setFont(chosen.font);
  if (chosen.color) {
    QPalette p = ListView1->palette();
    p.setColor(QPalette::Text, *chosen.color);
    ListView1->setPalette(p);
  }
  WriteFont(section_, "L", FontOf(*ListView1, /*with_color=*/true));
  FitRows();
}

void SearchResultWindow::FitRows() {
  ListView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(ListView1->font()).height() + 4);
}

// Sorts before it looks for rows, so even an empty list keeps this order for rows that come later.
// During a search the text holds the rows shown so far.
std::string SearchResultWindow::Listing() {
  model_->SortBy(ListingKeys());
  if (model_->rowCount() == 0) return {};
  return ListingText(model_->RowsCopy());
}

void SearchResultWindow::ExportToFile() {
  // Asked before Listing, so a cancelled choice leaves the list's order alone.
  const std::string chosen = ui::ChooseSaveFile(this, {"", "テキスト(*.TXT)|*.TXT|ALL FILE(*.*)|*.*|", ""});
  if (chosen.empty()) return;
  const std::string text = Listing();
  if (text.empty()) return;
  if (catalog::Status s = browse::WriteListingFile(chosen, text); !s) {
    ui::MsgBox(s.error, ui::MsgButtons::Ok, ui::MsgIcon::Critical, "エラー");
  }
}

void SearchResultWindow::ExportToClipboard() {
  const std::string text = Listing();
  if (text.empty()) return;
  const browse::ClipboardListing listing = browse::MakeClipboardListing(text);
  auto* data = new QMimeData;
  data->setText(QString::fromUtf8(listing.text));
  data->setData(browse::kShiftJisMimeType, QByteArray::fromStdString(listing.shift_jis));
  QApplication::clipboard()->setMimeData(data);
}

void SearchResultWindow::closeEvent(QCloseEvent* e) {
  Timer1->stop();
  CancelSearch();
  e->accept();
  if (left_) return;
  left_ = true;
  if (placer_) placer_->Save();
  Shared().SearchMode = 0;
  // Deferred until this event is done; the lambda captures nothing of the window, which may be
  // gone by then.
  QTimer::singleShot(0, [] { ShowMain(); });
}

}  // namespace vu
