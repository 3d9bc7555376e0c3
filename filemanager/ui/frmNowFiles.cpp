/*
 * Runs a window that lists one directory; keys, menu items and buttons meet in RunCommand, which
 * calls a handler here or a command function, or emits a signal for the owner. The invisible Dir1
 * holds the current directory: handlers change its path, then RefreshFileList reads the disk,
 * clears the totals and refills List1. Load follows construction and makes the first listing.
 * Shared() carries the list position, totals and launch results between these methods and the
 * dialogs. HideToStrip saves the list position and filters the application's events; Restore
 * removes the filter and puts the position back.
 */
#include "filemanager/ui/frmNowFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include "archive/archiver.h"
#include "filelist/selection.h"
#include "filemanager/ui/command_entry_points.h"
#include "filemanager/ui/entry_list.h"
#include "launch/assoc_table.h"
#include "platform/drives/drives.h"
#include "platform/fs/fs.h"
#include "platform/fs/path.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/taskbar.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

namespace {

using ui::TwipsRect;
using ui::TwipsToPixels;

// Sizes and positions are in twips. At 15 twips to the pixel, the ratio the strip below uses, the
// client area is 501 by 394 pixels and the window starts at 57, 58.
constexpr double kClientWidth = 7515, kClientHeight = 5910;
constexpr double kLeft = 855, kTop = 870;
// The bottom 60 twips (4 pixels) of the window stay on screen when hidden.
constexpr int kStripPixels = 4;

QLabel* Caption(QWidget* parent, const char* text, double l, double t, double w, double h) {
  auto* c = new QLabel(QString::fromUtf8(text), parent);
  c->setGeometry(TwipsRect(l, t, w, h));
  return c;
}

QLabel* Value(QWidget* parent, const char* name, const char* text, double l, double t, double w, double h) {
  auto* v = new QLabel(QString::fromUtf8(text), parent);
  v->setObjectName(name);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  v->setGeometry(TwipsRect(l, t, w, h));
  return v;
}

// "/" counts as a root even when the drive table has no drive for it. Any other path must equal
// its drive's root exactly, so a folder below the root gives false.
bool IsDriveRoot(const std::string& path) {
  auto d = drives::DriveTable::Instance().DriveOf(path);
  return path == "/" || (d && d->root == path);
}

}  // namespace

frmNowFiles::frmNowFiles(QWidget* parent) : QWidget(parent) {
  setObjectName("frmNowFiles");
  setWindowTitle(QString::fromUtf8(" ｢Vu｣ Ver.2.10"));
  // Fixed single border, no minimize or maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
  BuildControls();
}

// Controls are made before the connections that use them, since the lambdas reach them through the
// member pointers. Nothing is listed here; that waits for Load.
void frmNowFiles::BuildControls() {
  menuBar = new QMenuBar(this);
  QAction* catalog = menuBar->addAction(QString::fromUtf8("ズモラ(F1)"));
  catalog->setObjectName("ddfHokanko");
  connect(catalog, &QAction::triggered, this, [this] { RunCommand(FmCommand::Catalog); });
  QAction* assoc = menuBar->addAction(QString::fromUtf8("関連づけ(F2)"));
  assoc->setObjectName("iiiKanrenRun");
  connect(assoc, &QAction::triggered, this, [this] { RunCommand(FmCommand::AssocList); });
  int menu_h = menuBar->sizeHint().height();
  menuBar->setGeometry(0, 0, TwipsToPixels(kClientWidth), menu_h);

  // The designed client area sits below the menu bar.
  auto* client = new QWidget(this);
  client->setObjectName("client");
  client->setGeometry(0, menu_h, TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
  // The menu bar's height depends on font and style, so it is added to the designed height instead
  // of being taken out of it: a bar of 22 pixels gives 22 + 394 = 416.
  setFixedSize(TwipsToPixels(kClientWidth), menu_h + TwipsToPixels(kClientHeight));
  move(TwipsToPixels(kLeft), TwipsToPixels(kTop));

  List1 = new EntryListView(client);
  List1->setObjectName("List1");
  List1->setGeometry(TwipsRect(0, 0, 3855, 5415));
  List1->setFont(ui::DesignFont(ui::kPGothic, 11.25));

  Text1 = new QLineEdit(client);
  Text1->setObjectName("Text1");
  Text1->setReadOnly(true);
  Text1->setGeometry(TwipsRect(0, 5520, 7455, 285));
  Text1->setFocusPolicy(Qt::ClickFocus);

  Drive1 = new ui::DriveListBox(client);
  Drive1->setObjectName("Drive1");
  Drive1->setGeometry(TwipsRect(3960, 60, 3495, 315));

  // Never shown and given no geometry: it serves as the holder of the current directory, which the
  // other methods read through path().
  Dir1 = new ui::DirListBox(client);
  Dir1->setObjectName("Dir1");
  Dir1->setVisible(false);

  Frame1 = new QGroupBox(client);
  Frame1->setObjectName("Frame1");
  Frame1->setGeometry(TwipsRect(3960, 420, 3495, 1320));
  Caption(Frame1, "ｻｲｽﾞ", 120, 180, 900, 255);
  Label1 = Value(Frame1, "Label1", "Bytes", 1020, 180, 2355, 255);
  Caption(Frame1, "日付", 120, 450, 900, 255);
  Label2 = Value(Frame1, "Label2", "", 1020, 450, 2355, 255);
  Caption(Frame1, "全容量", 120, 720, 900, 255);
  Label7 = Value(Frame1, "Label7", "", 1020, 720, 2355, 255);
  Caption(Frame1, "空き容量", 120, 990, 900, 255);
  Label8 = Value(Frame1, "Label8", "", 1020, 990, 2355, 255);

  Frame2 = new QGroupBox(client);
  Frame2->setObjectName("Frame2");
  Frame2->setGeometry(TwipsRect(3960, 1800, 3495, 660));
  Caption(Frame2, "選択数", 120, 120, 900, 255);
  Label11 = Value(Frame2, "Label11", "0", 1020, 120, 2355, 255);
  Caption(Frame2, "合計ｻｲｽﾞ", 120, 375, 900, 255);
  Label12 = Value(Frame2, "Label12", "Bytes", 1020, 375, 2355, 255);

  for (const auto& b : CommandButtons()) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), client);
    button->setObjectName(b.name);
    button->setGeometry(TwipsRect(b.left, b.top, b.width, b.height));
    // A click on a button leaves the keyboard focus where it was, so the list goes on receiving
    // the command keys; Tab can still reach the button.
    button->setFocusPolicy(Qt::TabFocus);
    // Copied so that the lambda holds the command itself and no reference into the table.
    FmCommand c = b.command;
    connect(button, &QPushButton::clicked, this, [this, c] { RunCommand(c); });
    buttons[c] = button;
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // One shot after 1 ms: DeferredRestore runs from the event loop, once the command that started
  // the timer has returned to it.
  Timer1->setSingleShot(true);
  Timer1->setInterval(1);
  connect(Timer1, &QTimer::timeout, this, &frmNowFiles::DeferredRestore);

  ListView1 = new QListWidget(client);
  ListView1->setObjectName("ListView1");
  ListView1->setGeometry(0, 0, 2, 2);
  ListView1->setVisible(false);
  ListView1->installEventFilter(this);

  connect(List1, &EntryListView::keyDown, this, [this](int vk) {
    // A key without a command gives None and stops here, so commandRun is not emitted for it.
    KeyAction a = KeyDownAction(vk);
    if (a.command != FmCommand::None) RunCommand(a.command, a.drive);
  });
  connect(List1, &EntryListView::keyPress, this, [this](char32_t ch) {
    KeyAction a = CharAction(ch);
    if (a.command != FmCommand::None) RunCommand(a.command, a.drive);
  });
  connect(List1, &EntryListView::markClicked, this, [this](int row) {
    CountMark(row, /*then_move_down=*/false);
    ShowCurrentEntry();
  });
  connect(List1, &EntryListView::entryActivated, this, [this] { OpenCurrentEntry(); });
  // This connects to the selection model List1 has now. Giving the view another model would make a
  // new selection model, and the labels would no longer follow the current row.
  connect(List1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ShowCurrentEntry(); });
  connect(Drive1, &ui::DriveListBox::driveChanged, this, &frmNowFiles::DriveChange);
  // Records every directory change with its drive. DriveChange reads the record back through
  // CurrentDir, so returning to a drive opens the directory last used there.
  connect(Dir1, &ui::DirListBox::pathChanged, this,
          [](const std::string& path) { drives::DriveTable::Instance().SetCurrentDir(path); });
}

void frmNowFiles::Load() {
  auto& s = Shared();
  // The archiver is called with this window, which lives as long as the program.
  SetArchiverWindow(this);
  // Start on the working drive and directory.
  std::string cwd = s.DataDir.empty() ? "/" : s.DataDir;
  // Dir1 and Drive1 are set before the calls below, because ShowDriveSpace asks Drive1 for its
  // letter and RefreshFileList asks Dir1 for its path.
  Dir1->setPath(cwd);
  drives::DriveTable::Instance().SetCurrentDir(Dir1->path());
  if (auto d = drives::DriveTable::Instance().DriveOf(Dir1->path())) Drive1->putBack(d->letter);
  WriteFixedAssociations();
  LoadAssocTable();
  ShowDriveSpace();
  RefreshFileList();
  List1->setCurrentRow(0);
}

// Refilling the model ends the life of any pointer CurrentEntry gave out. The totals go back to
// zero with the old rows, and no current row is chosen here: Load and OpenCurrentEntry set row 0
// themselves afterwards.
void frmNowFiles::RefreshFileList() {
  auto& s = Shared();
  Text1->setText(QString::fromUtf8(Dir1->path()));
  ResetTotals(s);
  ShowTotals();
  s.ListedDir = Dir1->path();
  std::vector<fs::DirEntry> entries;
  // A directory that cannot be read lists nothing but its parent.
  fs::ListDirectory(s.ListedDir, entries);
  // The parent row is requested everywhere but at a drive root; GoParent relies on this to know
  // when it can go up.
  List1->entryModel()->setEntries(BuildListing(entries, !IsDriveRoot(s.ListedDir)));
}

// A drive whose space cannot be read shows both figures as zero.
void frmNowFiles::ShowDriveSpace() {
  auto space = drives::DriveTable::Instance().Space(Drive1->drive());
  Label7->setText(QString::fromUtf8(FormatMBytes(space ? space->capacity : 0)));
  Label8->setText(QString::fromUtf8(FormatMBytes(space ? space->free : 0)));
}

// The pointer goes into the model's own vector, so use it before the next RefreshFileList. It is
// null when no row is current (-1) or the listing is empty.
const ListEntry* frmNowFiles::CurrentEntry() const {
  int row = List1->currentRow();
  const auto& entries = List1->entryModel()->entries();
  if (row < 0 || row >= static_cast<int>(entries.size())) return nullptr;
  return &entries[static_cast<size_t>(row)];
}

void frmNowFiles::ShowCurrentEntry() {
  const ListEntry* e = CurrentEntry();
  Shared().ListedDir = Dir1->path();
  // On the parent row, or with no current row, the labels keep the values of the entry shown
  // before.
  if (!e || e->text == kParentEntry) return;
  Label1->setText(e->is_dir ? "Bytes" : QString::fromUtf8(FormatBytes(e->size)));
  Label2->setText(QString::fromUtf8(FormatDateTime(e->mtime)));
}

void frmNowFiles::ShowTotals() {
  Label11->setText(QString::number(Shared().SelectedCount));
  Label12->setText(QString::fromUtf8(FormatKBytes(Shared().SelectedBytes)));
}

// A row outside the listing is not counted, yet the move down still takes place when asked for.
void frmNowFiles::CountMark(int row, bool then_move_down) {
  const auto& entries = List1->entryModel()->entries();
  if (row >= 0 && row < static_cast<int>(entries.size())) {
    CountToggle(Shared(), entries[static_cast<size_t>(row)], List1->isMarked(row));
    ShowTotals();
  }
  // The Down key is sent later, so the row just counted is still current while the list finishes
  // with this key. List1 is the timer's context, so the call is dropped if the list is destroyed
  // first.
  if (then_move_down) {
    // The next entry becomes current once this key has been handled.
    QTimer::singleShot(1, List1, [list = List1] {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(list, &down);
    });
  }
}

void frmNowFiles::SelectAllOrNoneCommand() {
  // The old state goes in and the new one comes back; the marks in the view are then set from the
  // new state, so view and totals change together.
  all_selected_ = SelectAllOrNone(Shared(), all_selected_, List1->entryModel()->entries());
  List1->markAll(all_selected_);
  ShowTotals();
  FocusList();
}

void frmNowFiles::DriveChange(char letter) {
  auto& table = drives::DriveTable::Instance();
  Shared().SelectedCount = 0;
  // ListedDir still names the directory on screen, because Dir1 has not been moved yet; that is
  // how the previous drive is found.
  if (!table.IsReady(letter)) {
    // Back to the drive of the listed directory, listing it again; no message.
    auto back = table.DriveOf(Shared().ListedDir);
    if (back) Drive1->putBack(back->letter);
    ShowDriveSpace();
    RefreshFileList();
    return;
  }
  Dir1->setPath(table.CurrentDir(letter));
  ShowDriveSpace();
  RefreshFileList();
}

void frmNowFiles::OpenCurrentEntry() {
  const ListEntry* e = CurrentEntry();
  if (!e) return;
  std::string listed = Dir1->path();
  if (e->is_dir) {
    // The entry must be used before the refresh, which replaces the vector it lies in. Afterwards
    // e is no longer valid, hence the return without touching it.
    Dir1->setPath(EntryName(e->text));
    RefreshFileList();
    List1->setCurrentRow(0);
    return;
  }
  auto& s = Shared();
  s.LaunchFile = EntryPath(listed, e->text);
  ShowRunMenu(*this);
  if (s.LaunchDone) {
    // Cleared as soon as it is seen, so that one launch hides the window once.
    s.LaunchDone = false;
    HideToStrip();
    // Comes after HideToStrip, which activates this window; in the other order the strip would
    // take the front back from the launched program.
    BringTaskToFront(s.LaunchTaskId);
  }
}

// Works only if the parent entry is in row 0. At a drive root there is none, and the command does
// nothing.
void frmNowFiles::GoParent() {
  const auto& entries = List1->entryModel()->entries();
  if (entries.empty() || entries[0].text != kParentEntry) return;
  List1->setCurrentRow(0);
  OpenCurrentEntry();
}

void frmNowFiles::EnterDirectory() {
  const ListEntry* e = CurrentEntry();
  // Row 0 is left to GoParent, and a file is ignored here instead of opening the run menu.
  if (List1->currentRow() > 0 && e && IsDirEntry(e->text)) OpenCurrentEntry();
}

void frmNowFiles::RunCommandLine() {
  // Saved first, because DeferredRestore reads this position whichever branch is taken.
  SaveListPosition();
  const ListEntry* e = CurrentEntry();
  if (!e || IsDirEntry(e->text)) {
    FocusList();
  } else {
    auto& s = Shared();
    s.SourceDir = WithSeparator(Dir1->path());
    // SourceDir already ends in a separator, so plain joining is enough: "/work/" and "a.txt" give
    // "/work/a.txt".
    s.TargetFile = s.SourceDir + e->text;
    ShowExcuteDialog(*this);
  }
  HideListAndRestoreLater();
}

// The signal goes out before the command runs, so a listener hears of it even if the command then
// finds nothing to do. The drive letter matters to the Drive command alone.
void frmNowFiles::RunCommand(FmCommand command, char drive) {
  emit commandRun(command);
  switch (command) {
    case FmCommand::None: break;
    case FmCommand::CountMark: CountMark(List1->currentRow(), /*then_move_down=*/true); break;
    case FmCommand::Hide: HideToStrip(); break;
    case FmCommand::OpenEntry: OpenCurrentEntry(); break;
    case FmCommand::GoParent: GoParent(); break;
    case FmCommand::EnterDir: EnterDirectory(); break;
    case FmCommand::Reload:
      RefreshFileList();
      FocusList();
      break;
    case FmCommand::Run: RunCommandLine(); break;
    case FmCommand::Minimize: MinimizeToTray(); break;
    case FmCommand::Quit: emit quitRequested(); break;
    case FmCommand::SelectAll: SelectAllOrNoneCommand(); break;
    case FmCommand::Drive: Drive1->setDrive(drive, /*force=*/true); break;
    case FmCommand::Catalog: emit catalogRequested(); break;
    case FmCommand::AssocList: ShowAssocList(*this); break;
    case FmCommand::Attributes: AttributesCommand(*this); break;
    case FmCommand::Jump: JumpCommand(*this); break;
    case FmCommand::Unpack: UnpackCommand(*this); break;
    case FmCommand::Pack: PackCommand(*this); break;
    case FmCommand::Rename: RenameCommand(*this); break;
    case FmCommand::Move: MoveCommand(*this); break;
    case FmCommand::View: ViewCommand(*this); break;
    case FmCommand::Delete: DeleteCommand(*this); break;
    case FmCommand::MakeDir: MakeDirCommand(*this); break;
    case FmCommand::Copy: CopyCommand(*this); break;
  }
}

void frmNowFiles::SaveListPosition() {
  Shared().SavedTopIndex = List1->topRow();
  // With no current row, currentRow() gives a negative number; 0 is saved instead, so the restore
  // always asks for a real index.
  Shared().SavedListIndex = std::max(0, List1->currentRow());
}

void frmNowFiles::HideListAndRestoreLater() {
  List1->setVisible(false);
  // Starting a running timer restarts it, so two calls in quick succession end in one restore.
  Timer1->start();
}

void frmNowFiles::FocusList() {
  List1->setFocus(Qt::OtherFocusReason);
}

void frmNowFiles::DeferredRestore() {
  Timer1->stop();
  Drive1->setFocusPolicy(Qt::StrongFocus);
  // The position is set while the list is still invisible, so it reappears already in place.
  List1->setTopRow(Shared().SavedTopIndex);
  List1->setCurrentRow(Shared().SavedListIndex);
  List1->setVisible(true);
  TakeKeyboardBack();
}

void frmNowFiles::TakeKeyboardBack() {
  if (!hidden_ && !isActiveWindow()) activateWindow();
  FocusList();
}

void frmNowFiles::SetListTabStops(bool on) {
  List1->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
  Drive1->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void frmNowFiles::HideToStrip() {
  // A second call would overwrite the saved position with that of the strip, and Restore would
  // then leave the window off screen.
  if (hidden_) return;
  // x() and y() include the window frame, as move() does in Restore, so the window returns to the
  // same spot.
  restore_left_ = x();
  restore_top_ = y();
  // Topmost, slid up until a strip of the bottom edge is left on screen.
  // Window managers keep managed windows on screen, so the hidden window
  // goes past the window manager while it is up there.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::X11BypassWindowManagerHint, true);
  // Changing window flags hides a widget, so it has to be shown again; Restore does the same.
  show();
  // Past the window manager there is no frame: the window is its client.
  setGeometry(geometry().x(), kStripPixels - height(), width(), height());
  activateWindow();
  hidden_ = true;
  ListView1->setVisible(true);
  SetListTabStops(false);
  SaveListPosition();
  ListView1->setFocus(Qt::OtherFocusReason);
  // Set on the application, so that keys and clicks are seen whichever child of the window they go
  // to.
  qApp->installEventFilter(this);
}

void frmNowFiles::Restore() {
  if (!hidden_) return;
  // Cleared before anything else, so events raised during the steps below pass the filter and a
  // nested call returns at once.
  hidden_ = false;
  qApp->removeEventFilter(this);
  SetListTabStops(true);
  ListView1->setVisible(false);
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  setWindowFlag(Qt::X11BypassWindowManagerHint, false);
  move(restore_left_, restore_top_);
  show();
  activateWindow();
  List1->setTopRow(Shared().SavedTopIndex);
  List1->setCurrentRow(Shared().SavedListIndex);
  FocusList();
  // The native window was made again; the focus lands once it is mapped.
  QTimer::singleShot(50, this, [this] {
    // The window may have gone back to the strip within the 50 ms; then the focus stays with
    // ListView1.
    if (!hidden_) {
      activateWindow();
      FocusList();
    }
  });
}

void frmNowFiles::MinimizeToTray() { emit minimizeRequested(); }

bool frmNowFiles::event(QEvent* e) {
  // Not in the task bar. The state goes with the native window, which is
  // made again when the window hides to the strip and comes back, and the
  // window manager takes the request once it has mapped the window.
  if (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange) {
    for (int ms : {0, 150}) QTimer::singleShot(ms, this, [this] { ui::KeepOutOfTaskbar(this); });
  }
  return QWidget::event(e);
}

void frmNowFiles::mousePressEvent(QMouseEvent* e) {
  Restore();
  QWidget::mousePressEvent(e);
}

bool frmNowFiles::eventFilter(QObject* watched, QEvent* e) {
  // While hidden, any key or click on this window brings it back and does
  // nothing else, so no command can run on the hidden list.
  if (hidden_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)) {
    // The application's filter also sees objects that are no widgets, such as the native window,
    // and widgets of other windows; those events go on untouched.
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) {
      Restore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Accepting only closes this window. Ending the program is left to the receiver of quitRequested,
// the signal the Quit command emits too.
void frmNowFiles::closeEvent(QCloseEvent* e) {
  e->accept();
  // The program's own unload (the catalog) goes on; any other close ends it.
  if (!unloading_) emit quitRequested();
}

}  // namespace vu
