/*
 * Lists the catalogued disks and starts the other catalog windows from there. Load recovers the
 * catalog, restores the placement and fills the genre box, and that in turn fills the disk lists
 * from the index. Shared().SearchMode decides what is shown: 0 the disk table, 1 to 4 a choice
 * list. What the user picks is left in the shared state for the window that opens next. A close to
 * make room for another window goes through CloseForAnother, which is how closeEvent tells it from
 * the user leaving the catalog.
 */
#include "catalog/ui/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "catalog/catalog_changes.h"
#include "catalog/catalog_store.h"
#include "catalog/disk_edit.h"
#include "catalog/disk_list.h"
#include "catalog/wide_disk.h"
#include "catalog/disk_scan.h"
#include "catalog/ui/catalog_dialogs.h"
#include "catalog/ui/catalog_handlers.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/fmNewDisk.h"
#include "catalog/ui/frmMenus.h"
#include "platform/ui/column_widths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"
#include "state/ui/window_placer.h"
#include "state/window_placement.h"

namespace vu {

namespace {

using ui::PixelsToTwips;
using ui::TwipsRect;
using ui::TwipsToPixels;

// The five columns, keyed by caption, with their widths in twips.
struct Column {
  const char* caption;
  double width;
};
constexpr Column kColumns[] = {
    {"タイトル", 3000}, {"全容量", 800}, {"空き容量", 800}, {"ファイル数", 900}, {"日付", 1200},
};

const Placement kMainDefaults{0, 900, 4275, 9555, WindowState::Normal};


QString Q(const std::string& s) { return QString::fromUtf8(s); }

// A window of a floor above, through the handler the program installed.
template <class Handler, class... Args>
void Run(const Handler& handler, Args... args) {
  // A handler that is not installed makes the command do nothing.
  if (handler) handler(args...);
}

void Show(const catalog::Notice& n, ui::MsgButtons buttons = ui::MsgButtons::Ok) {
  ui::MsgBox(n.text, buttons, n.icon, n.title);
}

}  // namespace

// Builds the controls only; the contents and placer_ come with Load. Until then placer_ is null,
// which is why SavePlacement and closeEvent test it, while a resize can already lay out the
// controls.
Main::Main(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Main");
  setWindowTitle(QString::fromUtf8("ズモラ"));
  BuildControls();
  BuildMenus();
}

void Main::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);

  Combo1 = new QComboBox(client);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(false);
  Combo1->setGeometry(TwipsRect(0, 60, 2400, 315));
  // activated comes only from a choice by the user, not from setCurrentIndex or from refilling the
  // box. Code that changes the genre must therefore call FillDiskList itself, as FillGenres does.
  connect(Combo1, &QComboBox::activated, this, [this] { FillDiskList(); });

  Label1 = new QLabel(client);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(2520, 90, 5000, 255));

  Frame1 = new QFrame(client);
  Frame1->setObjectName("Frame1");
  Frame1->setFrameShape(QFrame::Box);
  Frame1->setVisible(false);

  ListView1 = new QTreeWidget(Frame1);
  ListView1->setObjectName("ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setAllColumnsShowFocus(true);
  ListView1->setSortingEnabled(false);  // sorted by the column clicks only
  // Mouse events arrive at the viewport and key events at the tree itself, so eventFilter has to
  // be installed on both.
  ListView1->viewport()->installEventFilter(this);
  ListView1->installEventFilter(this);
  ListView1->setVisible(false);
  QStringList captions;
  for (const auto& c : kColumns) captions << QString::fromUtf8(c.caption);
  ListView1->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    ListView1->setColumnWidth(i, TwipsToPixels(kColumns[i].width));
  }
  ListView1->header()->setSectionsClickable(true);
  ListView1->header()->setSortIndicatorShown(false);
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, &Main::ColumnClick);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { OpenBrowser(); });

  List1 = new QListWidget(client);
  List1->setObjectName("List1");
  List1->setSortingEnabled(true);
  List1->setSelectionMode(QAbstractItemView::SingleSelection);
  List1->setVisible(false);

  List2 = new QListWidget(client);
  List2->setObjectName("List2");
  // Filled in the searches' own order of disks (catalog::SortForChoice).
  List2->setSortingEnabled(false);
  List2->setSelectionMode(QAbstractItemView::MultiSelection);
  List2->setVisible(false);

  Command1 = new QPushButton(QString::fromUtf8("実行"), client);
  Command1->setObjectName("Command1");
  Command1->setVisible(false);
  connect(Command1, &QPushButton::clicked, this, &Main::ConfirmSelection);
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), client);
  Command2->setObjectName("Command2");
  Command2->setVisible(false);
  connect(Command2, &QPushButton::clicked, this, &Main::LeaveSelectionMode);
  for (QPushButton* b : {Command1, Command2}) b->resize(TwipsToPixels(1000), TwipsToPixels(375));
}

void Main::BuildMenus() {
  auto action = [this](QMenu* menu, const char* caption, const char* name, auto slot) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QString::fromUtf8("ファイル"));
  file->setObjectName("kk12ee");
  action(file, "データ取得", "f12ReadData", [this] {
    CloseForAnother();
    OpenImportDialog();
  });
  action(file, "データ書き込み", "ff12WriteData", [this] { EnterSelectionMode(4); });

  QMenu* get = bar->addMenu(QString::fromUtf8("ファイル名取得"));
  get->setObjectName("GetFileName");
  action(get, "新規", "NewDisk", [this] { NewDiskCommand(); });
  action(get, "全部削除", "reset2", [this] { DeleteAllCommand(); });
  action(get, "Niftyログ読み取り", "NiftyLog330", [this] {
    RunLogImport(this);
    // The lists are read anew by a fresh window.
    CloseForAnother();
    // Queued and without a captured `this`, so it runs after the close has been dealt with and
    // does not need this window any more.
    QTimer::singleShot(0, [] { ShowMain(); });
  });

  QMenu* search = bar->addMenu(QString::fromUtf8("検索"));
  search->setObjectName("df1223");
  QMenu* files = search->addMenu(QString::fromUtf8("ファイル検索"));
  files->setObjectName("SearchFiles");
  action(files, "ファイル名から", "ffFromFileName", [this] { EnterSelectionMode(2); });
  action(files, "タイトル名から", "ffFromTitle", [this] { EnterSelectionMode(3); });
  action(search, "同名検索", "ffKensaku", [this] { EnterSelectionMode(1); });
  search->addSeparator();
  action(search, "オプション", "ffOption", [this] { Run(InstalledCatalogHandlers().OpenDuplicateOptions, this); });

  QAction* back = bar->addAction(QString::fromUtf8("戻る"));
  back->setObjectName("EndSearch");
  connect(back, &QAction::triggered, this, &Main::ReturnCommand);
}

// The order matters: the working directory is set before any catalog path is used, recovery runs
// before the lists are read so that they show the recovered state, and the placement is restored
// before the layout measures the window.
void Main::Load() {
  auto& s = Shared();
  // The catalog's paths are relative to the data directory.
  if (!s.DataDir.empty() && chdir(s.DataDir.c_str()) != 0) {
    // Stays where it is; the catalog files are then made here.
  }
  catalog::Status problem = WorkingCatalog().EnsureCatalogFiles();
  // A catalog that cannot be written can still be shown, so this is not reported.
  if (problem.kind == catalog::StoreError::ReadOnly) problem = catalog::Status::Ok();
  // Recovery runs whatever came before, but its error is taken only when there is none yet: the
  // first failure is the one reported.
  if (catalog::Status s = RecoverUnfinishedChange(); problem && !s) problem = s;

  placer_ = new WindowPlacer(this, {"Main", kMainDefaults, PlacementSave::StateThenNormalGeometry,
                                    /*reads_state=*/true, /*may_open_minimized=*/true});
  placer_->Restore();

  ListView1->clear();
  // -1 asks for the genre remembered in GenreIndex.
  FillGenres(-1);
  Label1->clear();
  LayoutCatalogWindow();
  // A catalog file that cannot be read (something not a file in its place,
  // say) is named once, rather than showing an empty catalog.
  if (problem) {
    // Read again only for its Status, since FillDiskList drops the one it gets.
    std::vector<catalog::DiskEntry> entries;
    problem = WorkingCatalog().ReadDiskEntries(entries);
  }
  if (!problem) ui::MsgBox("カタログを読めません。\r" + problem.error, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
}

catalog::Status Main::RecoverUnfinishedChange() {
  // A refused journal stays until it is repaired: said once per run, not at
  // every return to this window.
  static bool refusal_shown = false;
  catalog::RecoveryReport report;
  if (catalog::Status s = catalog::RecoverCatalog(WorkingCatalog(), report); !s) {
    // Read-only or busy: the catalog is still readable.
    if (s.kind == catalog::StoreError::ReadOnly || s.kind == catalog::StoreError::Busy) return catalog::Status::Ok();
    return s;
  }
  // A refused journal comes back as a successful call with this kind in the report, so it gets
  // past the test above. The first one is shown with a warning icon; later ones in the same run
  // return Ok without a message. Other outcomes are shown whenever they have a text.
  const bool refused = report.kind == catalog::RecoveryReport::Kind::Refused;
  if (refused && refusal_shown) return catalog::Status::Ok();
  refusal_shown = refusal_shown || refused;
  const std::string text = catalog::RecoveryMessage(report);
  if (!text.empty()) {
    ui::MsgBox(text, ui::MsgButtons::Ok, refused ? ui::MsgIcon::Exclamation : ui::MsgIcon::Information, "注意");
  }
  return catalog::Status::Ok();
}

void Main::FillGenres(int index) {
  auto& s = Shared();
  std::vector<std::string> genres;
  (void)WorkingCatalog().DistinctGenres(genres);
  QStringList items{QString::fromUtf8(catalog::kAllGenres)};
  for (const auto& g : genres) items << Q(g);
  // A sorted combo box: case is ignored, equal texts keep their order.
  std::stable_sort(items.begin(), items.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  Combo1->clear();
  Combo1->addItems(items);
  // A negative index means the remembered genre. In the first window of a run nothing is
  // remembered yet, and the entry for all genres is taken; it was sorted in with the rest, so its
  // place is looked up, with 0 in place of a -1 from findText.
  if (index < 0) {
    if (!s.GenreIndexKnown) {
      s.GenreIndex = std::max(0, Combo1->findText(QString::fromUtf8(catalog::kAllGenres)));
      s.GenreIndexKnown = true;
    }
    index = s.GenreIndex;
  }
  // A remembered index can be past the end once genres have gone: index 5 in a box of 4 entries
  // becomes 0.
  if (index >= Combo1->count()) index = 0;
  Combo1->setCurrentIndex(index);
  FillDiskList();
}

void Main::FillDiskList() {
  auto& s = Shared();
  ListView1->clear();
  // Remembered here because both a choice by the user and FillGenres pass through this method.
  s.GenreIndex = Combo1->currentIndex();
  List1->clear();
  List2->clear();
  std::vector<catalog::DiskEntry> entries;
  (void)WorkingCatalog().ReadDiskEntries(entries);
  const QString genre = Combo1->currentText();
  const bool all = genre == QString::fromUtf8(catalog::kAllGenres);
  QList<QTreeWidgetItem*> rows;
  // The two choice lists get every disk, whatever the genre; only the table is filtered. The copy
  // is sorted so that `entries` keeps the index's order for the table.
  std::vector<catalog::DiskEntry> choice = entries;
  catalog::SortForChoice(choice);
  for (const auto& e : choice) List2->addItem(Q(e.Name));
  for (const auto& e : entries) {
    List1->addItem(Q(e.Name));
    if (all || genre == Q(e.Genre)) {
      // A wide disk shows its true size; one that cannot be read, the index's.
      catalog::DiskEntry whole = e;
      (void)catalog::ApplyDiskTotals(WorkingCatalog(), whole);
      auto* row = new QTreeWidgetItem(QStringList{Q(e.Name), Q(catalog::SizeText(whole.TotalBytes)),
                                                  Q(catalog::SizeText(whole.FreeBytes)),
                                                  QString::number(whole.FileCount), Q(e.Date)});
      rows << row;
    }
  }
  ListView1->addTopLevelItems(rows);
  ui::FitColumnsToCells(ListView1);
  // The new rows are in index order and the tree does not sort by itself, so the last column click
  // is applied again.
  ApplySort();
}

// One toggle serves all the columns. The first click sorts ascending and the next descending, even
// when it is on another column: title then date gives titles ascending, then dates descending.
void Main::ColumnClick(int column) {
  sort_toggle_ = !sort_toggle_;
  sort_column_ = column;
  ApplySort();
}

// Until a column has been clicked sort_column_ is -1 and the index's order stays. Numbers are
// compared as text too, so a file count of 1000 comes before 900 when ascending.
void Main::ApplySort() {
  // The rows compare by the texts shown, as the list view did.
  if (sort_column_ >= 0) ListView1->sortItems(sort_column_, sort_toggle_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Finds only disks of the genre now shown, by the exact title. The row number holds until the next
// sort or refill.
int Main::RowOf(const std::string& name) const {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    if (ListView1->topLevelItem(i)->text(0) == Q(name)) return i;
  }
  return -1;
}

// Notes where the list was pressed and turns Enter and mouse releases into actions. item_clicked_
// is set when a row is hit and cleared by OpenBrowser or ShowDiskPopup, which do nothing without
// it. Mouse events go on to the tree afterwards, so its own selection and double-click signal
// still work.
bool Main::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListView1 && e->type() == QEvent::KeyPress) {
    // Enter on a disk opens it, as the double-click does.
    const int key = static_cast<QKeyEvent*>(e)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ListView1->currentItem()) {
      // Stands in for the mouse press that OpenBrowser expects.
      item_clicked_ = true;
      OpenBrowser();
      return true;
    }
  }
  if (watched == ListView1->viewport()) {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(e);
      // Moved from viewport to tree coordinates, so that the header above the rows counts in the
      // position kept for the pop-up.
      QPoint in_list = ListView1->viewport()->mapTo(ListView1, m->position().toPoint());
      last_button_ = m->button();
      last_x_ = std::round(PixelsToTwips(in_list.x()));
      last_y_ = std::round(PixelsToTwips(in_list.y()));
      if (QTreeWidgetItem* item = ListView1->itemAt(m->position().toPoint())) {
        // The filter sees the press before the tree does, so the row is made current here; the
        // pop-up and the browser both work on currentItem.
        ListView1->setCurrentItem(item);
        item_clicked_ = true;
      }
    } else if (e->type() == QEvent::MouseButtonRelease) {
      ShowDiskPopup();
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

// Called for every button release in the list. It goes on only if the last press was the right
// button and a row was hit, and clears the flag so that one press opens one menu.
void Main::ShowDiskPopup() {
  if (last_button_ != Qt::RightButton || !item_clicked_) return;
  item_clicked_ = false;
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item) return;
  Shared().PopupDisk = item->text(0).toStdString();
  const int tpp = static_cast<int>(std::lround(ui::TwipsPerPixel()));
  QRect outer = frameGeometry();
  catalog::PopupPoint p =
      catalog::PopupPosition(last_x_, last_y_, PixelsToTwips(outer.x()), PixelsToTwips(outer.y()),
                             PixelsToTwips(Frame1->x()), PixelsToTwips(Frame1->y()), tpp, tpp);
  frmMenus::Instance()->ShowMainPopup(QPoint(p.x, p.y));
}

// Reached from a double-click and from Enter. The flag is cleared before SearchMode is tested, so
// a refused attempt does not leave it set.
void Main::OpenBrowser() {
  if (!item_clicked_) return;
  item_clicked_ = false;
  auto& s = Shared();
  if (s.SearchMode != 0) return;
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item) return;
  s.CurrentDisk = item->text(0).toStdString();
  catalog::DiskEntry e;
  if (WorkingCatalog().FindDiskEntry(s.CurrentDisk, e)) {
    (void)catalog::ApplyDiskTotals(WorkingCatalog(), e);
    s.DirCount = e.DirCount;
    s.FileCount = e.FileCount;
  }
  // The browser's handler takes no arguments: the disk and its counts must be in the shared state
  // by now.
  CloseForAnother();
  Run(InstalledCatalogHandlers().OpenDiskBrowser);
}

// The export (mode 4) takes one disk from List1; the searches (1 to 3) take several from List2.
QListWidget* Main::ChoiceList() const { return Shared().SearchMode == 4 ? List1 : List2; }

// Mode 1 is the search for equal names, 2 the search by file name, 3 by title and 4 the export.
// The mode must be stored before ChoiceList is asked, as that picks the list by it.
void Main::EnterSelectionMode(int mode) {
  auto& s = Shared();
  s.SearchMode = mode;
  if (mode == 4) List2->hide();
  Label1->setText(QString::fromUtf8(mode == 4 ? "セーブするディスク名を選択してください" : "検索対象を選択してください"));
  ListView1->hide();
  Frame1->hide();
  Command1->show();
  Command2->show();
  QListWidget* list = ChoiceList();
  const double w = PixelsToTwips(centralWidget()->width());
  const double h = PixelsToTwips(centralWidget()->height());
  PlaceChoiceList(list, w, h, /*fits=*/!(w < 1150 && h < 900));
}

// All values are twips. With w 4000 and h 6000 the buttons stand at x 2900, y 5100 and 5600, and
// the list starts at 0, 450 and is 2850 wide, which leaves 50 between it and the buttons.
void Main::PlaceChoiceList(QListWidget* list, double w, double h, bool fits) {
  if (!fits) {
    list->hide();
    Command1->hide();
    Command2->hide();
    return;
  }
  Command1->move(TwipsToPixels(w - 1100), TwipsToPixels(h - 900));
  Command2->move(TwipsToPixels(w - 1100), TwipsToPixels(h - 400));
  list->setGeometry(TwipsRect(0, 450, w - 1150, h - 300));
  list->show();
  Command1->show();
  Command2->show();
}

// Hands the chosen disks to the export or a search through the shared state. The old choice is
// dropped first; when nothing is selected the method returns and the window stays in selection
// mode.
void Main::ConfirmSelection() {
  auto& s = Shared();
  s.SelectedDisks.clear();
  s.SelectedFileCounts.clear();
  if (s.SearchMode == 4) {
    QList<QListWidgetItem*> chosen = List1->selectedItems();
    if (chosen.isEmpty()) return;
    catalog::DiskEntry e;
    if (!WorkingCatalog().FindDiskEntry(chosen.front()->text().toStdString(), e)) return;
    s.TransferDisk = e.Name;
    // The export dialog is modal, so the window goes back to the disk table only after it has
    // closed.
    OpenExportDialog(this);
    LeaveSelectionMode();
    return;
  }
  for (int i = 0; i < List2->count(); ++i) {
    if (!List2->item(i)->isSelected()) continue;
    std::string name = List2->item(i)->text().toStdString();
    catalog::DiskEntry e;
    if (WorkingCatalog().FindDiskEntry(name, e)) (void)catalog::ApplyDiskTotals(WorkingCatalog(), e);
    // The two vectors run in parallel: each selected name gets a count, also when its entry was
    // not found, so the same index fits both.
    s.SelectedDisks.push_back(name);
    s.SelectedFileCounts.push_back(e.FileCount);
  }
  s.SelectedDiskCount = static_cast<int>(s.SelectedDisks.size());
  if (s.SelectedDiskCount == 0) return;
  if (s.SearchMode == 1) {
    CloseForAnother();
    // Only mode 1 is reset here. Modes 2 and 3 are still set when the search dialog opens, and a
    // catalog window opened while one is set starts with the choice list.
    s.SearchMode = 0;
    Run(InstalledCatalogHandlers().OpenDuplicateSearch);
  } else {
    CloseForAnother();
    Run(InstalledCatalogHandlers().OpenSearchDialog);
  }
}

void Main::LeaveSelectionMode() {
  Label1->clear();
  List2->hide();
  List1->hide();
  Command1->hide();
  Command2->hide();
  // Must come before the layout, which shows the disk table only in mode 0.
  Shared().SearchMode = 0;
  LayoutCatalogWindow();
}

void Main::LayoutCatalogWindow() {
  const double w = PixelsToTwips(centralWidget()->width());
  const double h = PixelsToTwips(centralWidget()->height());
  const int mode = Shared().SearchMode;
  if (mode == 0) {
    // The list's height is h - 700, so at 700 or less nothing would be left of it. With w 4000 and
    // h 5000 the frame is 4000 by 4500 and the list 3900 by 4300, placed relative to the frame,
    // its parent.
    if (h <= 700) {
      ListView1->hide();
      Frame1->hide();
      return;
    }
    Frame1->setGeometry(TwipsRect(0, 450, w, h - 500));
    ListView1->setGeometry(TwipsRect(60, 150, w - 100, h - 700));
    Frame1->show();
    ListView1->show();
    return;
  }
  // Selection mode, also when the window opens while a mode is still set.
  Frame1->hide();
  ListView1->hide();
  QListWidget* list = ChoiceList();
  (list == List1 ? List2 : List1)->hide();
  PlaceChoiceList(list, w, h, /*fits=*/!(w <= 1150 || h <= 700));
}

void Main::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  LayoutCatalogWindow();
}

void Main::NewDiskCommand() {
  CloseForAnother();
  // Made without a parent because this window is closing; WA_DeleteOnClose is what frees it.
  auto* d = new fmNewDisk();
  d->setAttribute(Qt::WA_DeleteOnClose);
  // Every way out of registration shows the catalog window again.
  connect(d, &QDialog::finished, [] { QTimer::singleShot(0, [] { ShowMain(); }); });
  d->Load();
  d->show();
  d->activateWindow();
}

void Main::DeleteAllCommand() {
  if (ui::MsgBox(catalog::DeleteAllQuestion().text, ui::MsgButtons::YesNo, ui::MsgIcon::Exclamation,
                 catalog::DeleteAllQuestion().title) != ui::MsgAnswer::Yes) {
    return;
  }
  catalog::EditOutcome r = catalog::DeleteAllDisks(WorkingCatalog());
  if (r.notice) Show(*r.notice);
  // The genre list holds only "<<すべて>>" once the index is empty.
  FillGenres(0);
  // Entry 0 need not be the one for all genres if some are left, so that entry is looked up.
  // Setting the index does not refill the lists, hence the call after it.
  Combo1->setCurrentIndex(std::max(0, Combo1->findText(QString::fromUtf8(catalog::kAllGenres))));
  FillDiskList();
}

void Main::SavePlacement() {
  if (placer_) placer_->Save();
}

void Main::ReturnCommand() {
  SavePlacement();
  // Tells closeEvent, which runs inside close(), that the placement is already saved.
  left_ = true;
  close();
}

void Main::CloseForAnother() {
  // Set before close(), because closeEvent reads it during that call.
  replaced_ = true;
  close();
}

// There are three ways here. The close box saves the placement now, "戻る" has saved it already, and
// both then leave the catalog. CloseForAnother skips both steps, so the catalog goes on in the
// next window. The normal geometry is written in all three cases once Load has made placer_.
void Main::closeEvent(QCloseEvent* e) {
  // Closed by the user (the close box): saved as "戻る" does.
  if (!replaced_ && !left_) SavePlacement();
  if (placer_) WritePlacement("Main", placer_->NormalToStore(), WindowState::Normal, PlacementSave::Geometry);
  e->accept();
  // Queued, so the catalog is left only after this close event has been handled.
  if (!replaced_) QTimer::singleShot(0, [] { LeaveCatalog(); });
}

}  // namespace vu
