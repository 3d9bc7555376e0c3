/*
 * Shows one catalogued disk in a window: a tree of its directories, a list of the files in the
 * chosen one, and a movable bar between them. Load comes after construction; it reads the disk
 * view, builds the tree and fills the list. A click in the tree sets directory and record range in
 * the shared state, and FillFileList reads, masks and sorts that range. Mouse and key events of
 * the list pass eventFilter, which records them for ListClick and OpenTitleDialog. Record edits go
 * through the catalog first, and FollowEdit then brings the counts and ranges back in step.
 */
#include "browse/ui/frDataBase.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "browse/listing_export.h"
#include "browse/ui/frmInsTitle.h"
#include "browse/ui/mask_editor.h"
#include "catalog/catalog_store.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/frmMenus.h"
#include "catalog/ui/frmWhat.h"
#include "platform/text/code_unit_order.h"
#include "platform/ui/choosers.h"
#include "platform/ui/column_widths.h"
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

constexpr const char* kSection = "frDataBase";
const Placement kDefaults{0, 1000, 4770, 9465, WindowState::Normal};
constexpr double kBarWidth = 70;

struct Column {
  const char* caption;
  double width;
};
constexpr Column kColumns[] = {{"ファイル名", 1520}, {"タイトル", 2800}, {"日付", 800}};
// These index kColumns, the list's columns and the text triples in SortedRows, so their order must
// change together.
enum { kNameColumn = 0, kTitleColumn = 1, kDateColumn = 2 };

// Bytes that are not valid UTF-8 come out as U+FFFD; SortedRows looks for that character to tell
// which texts differ from their bytes.
QString Q(const std::string& s) { return QString::fromUtf8(s); }


void Tell(const std::string& text, const char* title) {
  ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Critical, title);
}

int Twips(double pixels) { return static_cast<int>(std::lround(PixelsToTwips(pixels))); }

// The keys that move the list's current row: such a move counts as a click.
bool MovesRow(int key) {
  switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Home: case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

frDataBase* g_current = nullptr;

}  // namespace

frDataBase::~frDataBase() {
  // Only the newest browser clears the pointer: closing an older one must not take the menu
  // commands away from the one opened after it.
  if (g_current == this) g_current = nullptr;
}

frDataBase::frDataBase(QWidget* parent) : QMainWindow(parent) {
  g_current = this;
  setObjectName("frDataBase");
  setAttribute(Qt::WA_DeleteOnClose);
  BuildControls();
  BuildMenus();
  // The shared pop-up menu's record commands go to the browser opened last.
  frmMenus* menus = frmMenus::Instance();
  connect(menus->sssTuika, &QAction::triggered, this, [this] {
    if (g_current == this) AddRecordCommand();
  });
  connect(menus->sssSakujo, &QAction::triggered, this, [this] {
    if (g_current == this) DeleteRecordCommand();
  });
}

void frDataBase::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);

  TreeView1 = new QTreeWidget(client);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  ui::KeepTreeWideEnough(TreeView1);
  // Only a real click runs NodeClick. Load's setCurrentItem does not emit this signal, which is
  // why Load sets the first range itself.
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClick(node); });

  Frame1 = new QFrame(client);
  Frame1->setObjectName("Frame1");
  Frame1->setFrameShape(QFrame::Box);

  ListView1 = new QTreeWidget(Frame1);
  ListView1->setObjectName("ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setAllColumnsShowFocus(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList captions;
  for (const auto& c : kColumns) captions << QString::fromUtf8(c.caption);
  ListView1->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    ListView1->setColumnWidth(i, TwipsToPixels(kColumns[i].width));
  }
  ListView1->header()->setSectionsClickable(true);
  // Qt's own sorting stays off, so the header merely reports the click and ColumnClick chooses the
  // order.
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frDataBase::ColumnClick);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { OpenTitleDialog(); });
  // Both are watched because mouse events arrive at the viewport and key events at the list
  // itself.
  ListView1->viewport()->installEventFilter(this);
  ListView1->installEventFilter(this);

  // Drawn last, so it lies over the panes it separates.
  Picture1 = new QFrame(client);
  Picture1->setObjectName("Picture1");
  Picture1->setFrameShape(QFrame::StyledPanel);
  Picture1->setCursor(Qt::SplitHCursor);
  Picture1->installEventFilter(this);
  client->installEventFilter(this);
}

void frDataBase::BuildMenus() {
  auto action = [this](QMenu* menu, const char* caption, const char* name, auto slot) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
  };
  QMenuBar* bar = menuBar();
  QMenu* copy = bar->addMenu(QString::fromUtf8("コピー"));
  copy->setObjectName("mmCopy");
  action(copy, "テキストファイル", "hh5436", [this] { ExportToFile(); });
  action(copy, "クリップボード", "hh852", [this] { ExportToClipboard(); });
  QAction* mask = bar->addAction(QString::fromUtf8("マスク"));
  mask->setObjectName("mmMask");
  connect(mask, &QAction::triggered, this, &frDataBase::MaskCommand);
  QMenu* font = bar->addMenu(QString::fromUtf8("フォント"));
  font->setObjectName("mmFont");
  // The suffixes `T` and `L` are the keys under which the fonts are stored; Load must ask for the
  // same ones.
  action(font, "ツリー", "mmTree", [this] { FontCommand(*TreeView1, "T", /*with_color=*/false); });
  action(font, "リスト", "mmList", [this] { FontCommand(*ListView1, "L", /*with_color=*/true); });
  QAction* back = bar->addAction(QString::fromUtf8("戻る"));
  back->setObjectName("ReturnToTitle");
  connect(back, &QAction::triggered, this, &QWidget::close);
}

std::string frDataBase::Listing() const {
  std::vector<browse::BrowserRow> rows;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = ListView1->topLevelItem(i);
    rows.push_back({item->text(kNameColumn).toStdString(), item->text(kTitleColumn).toStdString()});
  }
  const auto& s = Shared();
  return browse::DirectoryListing(s.CurrentDisk, s.CurrentDirPath, rows);
}

void frDataBase::ExportToFile() {
  const std::string chosen = ui::ChooseSaveFile(this, {"", "テキスト(*.TXT)|*.TXT|ALL FILE(*.*)|*.*|", ""});
  if (chosen.empty()) return;
  if (catalog::Status s = browse::WriteListingFile(browse::BrowserListingFileName(chosen), Listing()); !s) {
    Tell(s.error, "エラー");
  }
}

void frDataBase::ExportToClipboard() {
  const browse::ClipboardListing listing = browse::MakeClipboardListing(Listing());
  auto* data = new QMimeData;
  data->setText(QString::fromUtf8(listing.text));
  data->setData(browse::kShiftJisMimeType, QByteArray::fromStdString(listing.shift_jis));
  QApplication::clipboard()->setMimeData(data);
}

void frDataBase::FontCommand(QWidget& control, const char* suffix, bool with_color) {
  ui::FontChoice preset{control.font(), std::nullopt};
  if (with_color) preset.color = control.palette().color(QPalette::Text);
  // Cancelled, the chooser gives back what it was preset with, and that is stored.
  const ui::FontChoice chosen = ui::ChooseFont(this, preset).value_or(preset);
  control.setFont(chosen.font);
  if (chosen.color) {
    QPalette p = control.palette();
    p.setColor(QPalette::Text, *chosen.color);
    control.setPalette(p);
  }
  WriteFont(kSection, suffix, FontOf(control, with_color));
  if (&control == ListView1) ui::FitColumnsToCells(ListView1);
}

void frDataBase::Load() {
  auto& s = Shared();
  placer_ = new WindowPlacer(this, {kSection, kDefaults, PlacementSave::StateThenNormalGeometry});
  placer_->Restore();

  LoadMasks();
  s.CurrentDirPath = "Root";
  s.DirEnd.clear();
  // Stays false until the view has proved whole, so EditsAllowed refuses changes after an early
  // return.
  s.DiskViewWhole = false;
  s.ShownFirst = 1;
  s.ShownLast = 0;
  s.CurrentDirIndex = 1;
  // The window's inner width: the client area is laid out only when shown.
  splitter_x_ = Twips(width()) / 4;
  ArrangePanes();

  TreeView1->clear();
  const catalog::DiskEntry entry{s.CurrentDisk, s.DirCount, s.FileCount, 0, 0, "", ""};
  catalog::Status opened = browse::OpenDiskView(WorkingCatalog(), entry, view_);
  std::vector<QTreeWidgetItem*> nodes;
  for (const auto& n : view_.nodes) {
    // nodes[i] matches view_.nodes[i], so a parent must stand before its children in the view: its
    // item is looked up while theirs is made. Directory 0 is the one without a parent.
    auto* item = n.dir_no == 0 ? new QTreeWidgetItem(TreeView1) : new QTreeWidgetItem(nodes[static_cast<std::size_t>(n.parent)]);
    item->setText(0, Q(n.name));
    item->setData(0, Qt::UserRole, n.dir_no);
    nodes.push_back(item);
  }
  s.DirEnd = view_.dir_end;
  // The tree is filled before this test, so the part that could be read stays visible after the
  // message.
  if (!opened || !view_.whole()) {
    Tell("データファイルが見つかりません\r" + (opened ? view_.stop : opened.error), "注意");
    return;
  }
  s.DiskViewWhole = true;
  TreeView1->collapseAll();
  TreeView1->setCurrentItem(nodes[0]);
  nodes[0]->setExpanded(true);

  // The fonts first, so the fill measures its columns once, in the list's own font.
  RestoreFont(*ListView1, kSection, "L", /*with_color=*/true);
  RestoreFont(*TreeView1, kSection, "T", /*with_color=*/false);
  s.ShownFirst = 1;
  // Directory 1 begins at record 1 and ends at dir_end[0]: with 3 there, the first fill covers
  // records 1 to 3.
  s.ShownLast = view_.dir_end[0];
  FillFileList();
}

void frDataBase::FillFileList() {
  auto& s = Shared();
  ListView1->clear();
  const bool masked = mask_mode_ == browse::kModeOnly || mask_mode_ == browse::kModeExcept;
  setWindowTitle(QString::fromUtf8(masked ? "ファイル名表示：マスク表示：" : "ファイル名表示：") + Q(s.CurrentDisk));
  // Failed masks come with mode 1, which would list every file. Stopping here leaves the list
  // empty instead of showing names the user meant to hide.
  if (!masks_status_) {
    Tell("データが表示できません\r" + masks_status_.error, "エラー");
    return;
  }
  if (catalog::Status c = browse::CheckRange(view_, s.CurrentDirIndex, s.FileCount); !c) {
    Tell("データが表示できません\r" + c.error, "エラー");
    return;
  }
  std::vector<browse::FileRow> rows;
  const auto shown = [this](std::string_view name) { return browse::BrowserShows(mask_mode_, masks_, name); };
  catalog::Status read = browse::ReadRows(WorkingCatalog(), s.CurrentDisk, {s.ShownFirst, s.ShownLast}, shown, rows);
  ListView1->addTopLevelItems(SortedRows(rows));
  // Already in the order chosen: only the header learns it.
  ListView1->header()->setSortIndicator(sort_column_, sort_order_);
  ui::FitColumnsToCells(ListView1);
  // Rows read before a failure have been put in the list by now; the message comes on top of them.
  if (!read) Tell("データが表示できません\r" + read.error, "エラー");
}

void frDataBase::LoadMasks() { masks_status_ = browse::LoadBrowserMasks(WorkingCatalog(), mask_mode_, masks_); }

void frDataBase::MaskCommand() {
  // The editor calls this back; the masks are read again from the file, not taken from the editor,
  // and must be loaded before the refill that uses them.
  frmMask editor(this, [this] {
    LoadMasks();
    FillFileList();
  });
  editor.Load();
  editor.exec();
}

void frDataBase::ApplySort() {
  // The texts shown compare by code unit, as the catalog window's do.
  ListView1->sortItems(sort_column_, sort_order_);
}

void frDataBase::ColumnClick(int column) {
  // One flag serves all columns, so a click on another column flips the direction too: ascending
  // by name, then a click on the title, gives descending by title.
  sort_toggle_ = !sort_toggle_;
  sort_column_ = column;
  sort_order_ = sort_toggle_ ? Qt::AscendingOrder : Qt::DescendingOrder;
  ApplySort();
}

void frDataBase::NodeClick(QTreeWidgetItem* node) {
  if (!node) return;
  auto& s = Shared();
  std::string path;
  for (QTreeWidgetItem* n = node; n; n = n->parent()) {
    // Climbs from the node to the root and puts each name in front: node `A` under `DOC` gives
    // `A`, then `DOC\A`, and so on up.
    path = n->text(0).toStdString() + (path.empty() ? "" : "\\" + path);
  }
  s.CurrentDirPath = path;
  // The item holds the directory number from 0, the shared state counts from 1. AddRecordCommand
  // and DeleteRecordCommand take the 1 off again.
  s.CurrentDirIndex = node->data(0, Qt::UserRole).toInt() + 1;
  browse::RecordRange r = browse::RangeOf(view_, s.CurrentDirIndex);
  s.ShownFirst = r.first;
  s.ShownLast = r.last;
  FillFileList();
}

void frDataBase::ArrangePanes() {
  const double w = PixelsToTwips(centralWidget()->width());
  const double h = PixelsToTwips(centralWidget()->height());
  const double x = splitter_x_;
  // The bar starts one height above the client area and is three heights tall, so its top and
  // bottom frame edges lie out of sight.
  Picture1->setGeometry(TwipsRect(x, -h, kBarWidth, 3 * h));
  if (h - 100 <= 0) {
    TreeView1->setVisible(false);
  } else {
    TreeView1->setGeometry(TwipsRect(0, 0, x, h - 100));
    TreeView1->setVisible(true);
  }
  // A pane left without a positive size is hidden. With h = 200 the tree still gets 100, while the
  // list would get -100, so it and its frame go.
  if (h - 300 <= 0 || w - x - 300 <= 0) {
    Frame1->setVisible(false);
    ListView1->setVisible(false);
    return;
  }
  Frame1->setGeometry(TwipsRect(x + kBarWidth, 0, w - x - 100, h - 100));
  // Coordinates are relative to Frame1. ListClick adds the same 60 and 150 to place the pop-up
  // menu, so both places must change together.
  ListView1->setGeometry(TwipsRect(60, 150, w - x - 300, h - 300));
  Frame1->setVisible(true);
  ListView1->setVisible(true);
}

void frDataBase::DropSplitter(QWidget* target, QPoint pos) {
  auto within = [target](QWidget* w) { return target == w || (target && w->isAncestorOf(target)); };
  if (!target) return;
  if (within(Frame1)) {
    // The list and the frame report x in their own coordinates; the list's
    // offset inside the frame is not counted.
    QWidget* own = within(ListView1) ? static_cast<QWidget*>(ListView1) : Frame1;
    // The right pane begins at the bar's right edge, so the drop counts from there: splitter at
    // 2000, dropped 500 twips into the frame, gives 2000 + 500 + 70 = 2570.
    splitter_x_ += Twips(target->mapTo(own, pos).x()) + static_cast<int>(kBarWidth);
  } else if (within(TreeView1)) {
    splitter_x_ = Twips(target->mapTo(TreeView1, pos).x());
  } else if (target == centralWidget()) {
    splitter_x_ = Twips(pos.x());
  } else {
    return;
  }
  ArrangePanes();
}

int frDataBase::RowOf(const std::string& name) const {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    if (ListView1->topLevelItem(i)->text(kNameColumn) == Q(name)) return i;
  }
  return -1;
}

void frDataBase::ListClick() {
  if (!item_clicked_) return;
  auto& s = Shared();
  QTreeWidgetItem* item = ListView1->currentItem();
  // Rows count from 1 here and 0 means none; DeleteRecordCommand and OpenTitleDialog take the 1
  // off again.
  s.SelectedRow = item ? ListView1->indexOfTopLevelItem(item) + 1 : 0;
  s.SelectedName = item ? item->text(kNameColumn).toStdString() : std::string();
  if (last_button_ != Qt::RightButton) return;  // stays set for the double-click or Enter
  // Cleared before the menu opens, so the right press is used up and Enter needs a new press or
  // row key to open the dialog.
  item_clicked_ = false;
  // The window's, the frame's and the list's left edges in twips, then
  // pixels of the screen, and a little below the pointer.
  const double left = std::round(last_x_ + PixelsToTwips(geometry().x()) + PixelsToTwips(Frame1->x()) + 60);
  const double top = std::round(last_y_ + PixelsToTwips(geometry().y()) + PixelsToTwips(Frame1->y()) + 150);
  const QPoint at(static_cast<int>(left / ui::TwipsPerPixel()) + 5, static_cast<int>(top / ui::TwipsPerPixel()) + 40);
  frmMenus::Instance()->ShowDataBasePopup(at, /*on_row=*/item != nullptr);
}

QTreeWidgetItem* frDataBase::Row(const QString& name, const QString& title, const QString& date) {
  auto* item = new QTreeWidgetItem;
  item->setText(kNameColumn, name);
  item->setText(kTitleColumn, title);
  item->setText(kDateColumn, date);
  return item;
}

QList<QTreeWidgetItem*> frDataBase::SortedRows(const std::vector<browse::FileRow>& rows) const {
  // Sorted before they become items, comparing the texts as the list's own
  // sort does (by code unit, ties kept in record order either way), since
  // the list's sort of a large directory costs far more than the fill.
  std::vector<std::array<QString, 3>> texts;
  texts.reserve(rows.size());
  for (const auto& r : rows) texts.push_back({Q(r.name), Q(r.title), Q(r.date)});
  // The sort keys side by side, so the sort reads few scattered rows.
  struct Key {
    // A view into `rows`, which must outlive the keys; the bytes are not copied for the sort.
    std::string_view bytes;
    std::uint64_t head;  // the first 8 bytes, most significant first, zeros after the end
    std::size_t row;
    bool exact;  // valid UTF-8: the text shown has no replaced character
  };
  const auto head_of = [](std::string_view b) {
    std::uint64_t h = 0;
    // `AB` becomes 0x4142000000000000: the first byte sits highest, so the first difference
    // between two texts is the topmost set bit of their XOR.
    for (std::size_t i = 0; i < 8; ++i) h = h << 8 | (i < b.size() ? static_cast<unsigned char>(b[i]) : 0u);
    return h;
  };
  std::vector<Key> keys;
  keys.reserve(rows.size());
  const int col = sort_column_;
  const bool sorted = col >= 0 && col < static_cast<int>(std::size(kColumns));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const browse::FileRow& r = rows[i];
    const std::string& b = col == kTitleColumn ? r.title : col == kDateColumn ? r.date : r.name;
    keys.push_back({b, head_of(b), i, !sorted || !texts[i][static_cast<std::size_t>(col)].contains(QChar::ReplacementCharacter)});
  }
  if (sorted) {
    // The bytes compare as their UTF-16 texts do; a text with a replaced
    // character compares as it is shown.
    const auto less = [&](const Key& a, const Key& b) {
      if (a.exact && b.exact) {
        // Parting on two ASCII bytes within both heads: those bytes decide
        // without reading the texts.
        if (const std::uint64_t d = a.head ^ b.head) {
          // The index of the first differing byte: for `AB` and `AC` the XOR is 0x01 in the second
          // byte, which gives 15 leading zeros and 15 / 8 = 1. The bytes there, 0x42 and 0x43, put
          // `AB` first.
          const int at = std::countl_zero(d) / 8;
          const unsigned ca = (a.head >> (56 - 8 * at)) & 0xFF, cb = (b.head >> (56 - 8 * at)) & 0xFF;
          const auto within = static_cast<std::size_t>(at);
          // Bytes from 0x80 up are left to CodeUnitLess, since UTF-8 byte order and UTF-16 order
          // part for characters beyond U+FFFF. The length test keeps a padding zero from being
          // taken for a byte of the text.
          if (ca < 0x80 && cb < 0x80 && within < a.bytes.size() && within < b.bytes.size()) return ca < cb;
        }
        return text::CodeUnitLess(a.bytes, b.bytes);
      }
      return texts[a.row][static_cast<std::size_t>(col)] < texts[b.row][static_cast<std::size_t>(col)];
    };
    if (sort_order_ == Qt::AscendingOrder) {
      std::stable_sort(keys.begin(), keys.end(), less);
    } else {
      // Swapping the arguments, rather than reversing the result, is what keeps equal texts in
      // record order.
      std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(b, a); });
    }
  }
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const Key& k : keys) {
    const auto& t = texts[k.row];
    items << Row(t[kNameColumn], t[kTitleColumn], t[kDateColumn]);
  }
  return items;
}

QTreeWidgetItem* frDataBase::AddRow(const QString& name, const QString& title, const QString& date) {
  QTreeWidgetItem* item = Row(name, title, date);
  ListView1->addTopLevelItem(item);
  ApplySort();
  return item;
}

void frDataBase::OpenTitleDialog() {
  if (!item_clicked_) return;
  item_clicked_ = false;
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item) return;
  auto& s = Shared();
  s.SelectedRow = ListView1->indexOfTopLevelItem(item) + 1;
  s.SelectedName = item->text(kNameColumn).toStdString();
  s.EditTitle = item->text(kTitleColumn).toStdString();
  if (last_button_ != Qt::LeftButton) return;
  // Copied before the dialog runs, because the shared state can change while exec() handles
  // events.
  const int row = s.SelectedRow;
  const std::string name = s.SelectedName;
  const QString date = item->text(kDateColumn);
  frmInsTitle dialog(this);
  dialog.exec();
  // The row again, with the title as stored, in its sorted place.
  delete ListView1->takeTopLevelItem(row - 1);
  ListView1->setCurrentItem(AddRow(Q(name), Q(s.EditTitle), date));
  // Sent from the event loop after this function has returned, to the widget that has the focus
  // then. The right arrow is not a key of MovesRow, so it does not count as a click.
  QTimer::singleShot(1, this, [] {
    if (QWidget* w = QApplication::focusWidget()) {
      QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QApplication::sendEvent(w, &right);
    }
  });
}

void frDataBase::FollowEdit(const catalog::FileRecordEdit& edit) {
  auto& s = Shared();
  s.FileCount = edit.FileCount;
  s.DirEnd = edit.DirEnd;
  // view_ keeps its own copy of the ends, and NodeClick asks RangeOf with it; left old, the next
  // directory clicked would get a range from before the edit.
  view_.dir_end = edit.DirEnd;
  s.ShownFirst = edit.ShownFirst;
  s.ShownLast = edit.ShownLast;
}

namespace {

// The edits trust only a disk whose opening read every record.
bool EditsAllowed() {
  if (Shared().DiskViewWhole) return true;
  Tell("このディスクは最後まで読めなかったので変更できません", "エラー");
  return false;
}

}  // namespace

void frDataBase::AddRecordCommand() {
  if (!EditsAllowed()) return;
  auto& s = Shared();
  ShowPrompt("挿入するファイル名を入力してください。", "", "");
  if (s.PromptResult.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  catalog::FileRecordEdit edit;
  catalog::Status st = catalog::AddFileRecord(WorkingCatalog(), s.CurrentDisk, s.CurrentDirIndex - 1, s.PromptResult, edit);
  // The override cursor covers the whole application, so it is taken back before the result is
  // looked at and a message can open.
  QApplication::restoreOverrideCursor();
  if (!st) {
    Tell(st.error, "エラー");
    return;
  }
  FollowEdit(edit);
  AddRow(Q(edit.Name), QString(), QString());
}

void frDataBase::DeleteRecordCommand() {
  if (!EditsAllowed()) return;
  auto& s = Shared();
  QTreeWidgetItem* row = ListView1->topLevelItem(s.SelectedRow - 1);
  // SelectedRow dates from the last click, and a sort or a refill may have moved the rows since.
  // The name must still match, or the wrong row would leave the list. Row 0, for no selection,
  // gives a null item and ends here too.
  if (!row || row->text(kNameColumn).toStdString() != s.SelectedName) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  catalog::FileRecordEdit edit;
  catalog::Status st = catalog::DeleteFileRecord(WorkingCatalog(), s.CurrentDisk, s.CurrentDirIndex - 1, s.SelectedName, edit);
  QApplication::restoreOverrideCursor();
  if (!st) {
    Tell(st.error, "エラー");
    return;
  }
  // The row goes only with its record.
  delete ListView1->takeTopLevelItem(s.SelectedRow - 1);
  FollowEdit(edit);
}

bool frDataBase::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListView1->viewport()) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      // The event counts from the viewport's corner; ListClick adds the offsets of the list, so
      // the point is converted to the list's coordinates first.
      QPoint in_list = ListView1->viewport()->mapTo(ListView1, m->position().toPoint());
      last_button_ = m->button();
      last_x_ = std::round(PixelsToTwips(in_list.x()));
      last_y_ = std::round(PixelsToTwips(in_list.y()));
      QTreeWidgetItem* item = ListView1->itemAt(m->position().toPoint());
      if (item) ListView1->setCurrentItem(item);
      // A right click off the rows still offers the menu (its "追加").
      item_clicked_ = item != nullptr || m->button() == Qt::RightButton;
      // Off the rows the selection is cleared, so ListClick stores row 0 and an empty name.
      if (!item) ListView1->setCurrentItem(nullptr);
    } else if (e->type() == QEvent::MouseButtonRelease) {
      ListClick();
    }
  } else if (watched == ListView1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      OpenTitleDialog();
      return true;
    }
    if (MovesRow(k->key())) {
      // Moved after the list has handled the key: then it counts as a left click.
      QTimer::singleShot(0, this, [this] {
        // Not while a dialog of the browser waits on the row it was opened for.
        if (!ListView1->currentItem() || QApplication::activeModalWidget()) return;
        last_button_ = Qt::LeftButton;
        item_clicked_ = true;
        ListClick();
      });
    }
  } else if (watched == centralWidget() && e->type() == QEvent::Resize) {
    ArrangePanes();
  } else if (watched == Picture1) {
    if (e->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint global = m->globalPosition().toPoint();
      // The bar holds the mouse from press to release, so the event comes here wherever the
      // pointer is; widgetAt finds what lies under it.
      QWidget* target = QApplication::widgetAt(global);
      if (target && target != Picture1 && target->window() == this) DropSplitter(target, target->mapFromGlobal(global));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void frDataBase::closeEvent(QCloseEvent* e) {
  if (placer_) placer_->Save();
  e->accept();
  // The lambda captures nothing and the timer has no context object, because WA_DeleteOnClose may
  // have destroyed this window by the time it runs.
  QTimer::singleShot(0, [] { ShowMain(); });
}

}  // namespace vu
