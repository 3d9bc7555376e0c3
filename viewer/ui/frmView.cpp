/*
 * Shows one text file in a modal dialog, lets the user edit it and writes it back on request.
 * ViewFile loads the file, builds the dialog, calls Load and then runs it. Leaving by F1, the menu
 * or the close box goes through MayClose, which may call Save; a false answer keeps the window
 * open. The edited text lives only in the text box, while file_ keeps the encoding, line ending,
 * stamp and read-only flag that Save and MayClose need.
 */
#include "viewer/ui/frmView.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/fs/fs.h"
#include "platform/ui/choosers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/taskbar.h"
#include "platform/ui/twips.h"
#include "state/ui/control_font.h"
#include "state/ui/window_placer.h"
#include "state/window_placement.h"
#include "viewer/safe_save.h"

namespace vu {

namespace {

// Placement and font are both stored under this name, so changing it cuts users off from their
// saved settings.
constexpr const char* kSection = "frmView";
const Placement kDefaults{0, 1000, 4770, 9465, WindowState::Normal};

ui::MsgAnswer Ask(const std::string& text) {
  return ui::MsgBox(text, ui::MsgButtons::YesNo, ui::MsgIcon::None, ui::kProgramTitle);
}

void Tell(const std::string& text) {
  ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Critical, ui::kProgramTitle);
}

}  // namespace

frmView::frmView(std::string path, viewer::TextFile file, QWidget* parent)
    : QDialog(parent), path_(std::move(path)), file_(std::move(file)) {
  setObjectName("frmView");
  setWindowTitle("表示");
  ui::KeepDialogOutOfTaskbar(this);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);

  menuBar = new QMenuBar(this);
  menuBar->setObjectName("menuBar");
  ppReturn = menuBar->addAction("戻る(F1)");
  ppReturn->setObjectName("ppReturn");
  pppMaxWindow = menuBar->addAction("最大化(F2)");
  pppMaxWindow->setObjectName("pppMaxWindow");
  ppFontChange = menuBar->addAction("フォント");
  ppFontChange->setObjectName("ppFontChange");
  connect(ppReturn, &QAction::triggered, this, &frmView::ReturnCommand);
  connect(pppMaxWindow, &QAction::triggered, this, &frmView::MaxWindowCommand);
  connect(ppFontChange, &QAction::triggered, this, &frmView::FontCommand);

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName("Text1");
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->installEventFilter(this);

  // The text box fills the client area below the menu.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar);
  layout->addWidget(Text1);
}

void frmView::Load() {
  ShowMaxCaption();
  Text1->setPlainText(QString::fromUtf8(file_.text));
  Text1->setReadOnly(file_.read_only);
  // MayClose relies on this flag alone to detect an edit, so it must be clear once loading is
  // done.
  Text1->document()->setModified(false);
  setWindowTitle(QString::fromUtf8("表示//" + path_));
  // Minimized would leave a modal window with no way back: it opens normal.
  placer_ = new WindowPlacer(this, {kSection, kDefaults, PlacementSave::StateKeepGeometryUnlessNormal,
                                    /*reads_state=*/true, /*may_open_minimized=*/false});
  placer_->Restore();
  RestoreFont(*Text1, kSection, "T", /*with_color=*/false);
}

// The caption names what F2 will do next, not the current state. Load calls this before placer_
// exists, hence the fallback to isMaximized().
void frmView::ShowMaxCaption() {
  const bool maximized = placer_ ? placer_->State() == WindowState::Maximized : isMaximized();
  pppMaxWindow->setText(maximized ? "元ｻｲｽﾞ(F2)" : "最大化(F2)");
}

void frmView::MaxWindowCommand() {
  if (placer_ && placer_->State() == WindowState::Maximized) {
    placer_->ShowNormal();
  } else {
    showMaximized();
  }
  ShowMaxCaption();
}

void frmView::FontCommand() {
  const ui::FontChoice preset{Text1->font(), std::nullopt};
  // Cancelled, the chooser gives back what it was preset with, and that is stored.
  Text1->setFont(ui::ChooseFont(this, preset).value_or(preset).font);
  // Read back from the box under the same "T" key that Load restores from, so the next window
  // opens with this font.
  WriteFont(kSection, "T", FontOf(*Text1, /*with_color=*/false));
}

// Line ends are always "\n" here, so two blocks "a" and "b" give "a\nb"; Save passes
// file_.line_end to EncodeText along with this text.
std::string frmView::EditedText() const {
  // The raw text keeps no-break spaces; blocks are separated by U+2029.
  QString t = Text1->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return t.toStdString();
}

// Both questions come before the write, so answering anything but Yes to either leaves the file
// untouched. False means nothing was confirmed as saved, and MayClose passes it on to keep the
// window and the edits.
bool frmView::Save() {
  const std::string text = EditedText();
  if (viewer::ChangedOnDisk(path_, file_.stamp) &&
      Ask("ファイルが他で変更されています。上書きしますか？") != ui::MsgAnswer::Yes) {
    return false;
  }
  if (viewer::LosesCharacters(text, file_.encoding) &&
      Ask("Shift_JISで書けない文字は「?」になります。上書きしますか？") != ui::MsgAnswer::Yes) {
    return false;
  }
  const fs::FsError e = viewer::SaveFile(path_, viewer::EncodeText(text, file_.encoding, file_.line_end));
  if (e != fs::FsError::None) {
    Tell(std::string("保存できませんでした\r") + fs::FsErrorText(e));
    return false;
  }
  saved_ = true;
  return true;
}

bool frmView::MayClose() {
  if (file_.read_only || !Text1->document()->isModified()) return true;
  // Declining here closes the window and drops the edits, unlike declining a question inside Save,
  // which returns to the editor.
  if (Ask("上書きしますか？") != ui::MsgAnswer::Yes) return true;
  return Save();
}

void frmView::ReturnCommand() {
  if (MayClose()) accept();
}

// Accept and reject both end here, so placement is stored whichever way the dialog closes. placer_
// is null if Load never ran.
void frmView::done(int result) {
  if (placer_) placer_->Save();
  QDialog::done(result);
}

// The text box receives keys before the dialog does, so F1 and F2 are caught here; returning true
// stops the box from handling them too.
bool frmView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Text1 && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_F1) {
      ReturnCommand();
      return true;
    }
    if (key == Qt::Key_F2) {
      MaxWindowCommand();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void frmView::keyPressEvent(QKeyEvent* e) {
  // Esc would close the dialog without the question: it does nothing here.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmView::closeEvent(QCloseEvent* e) {
  if (!MayClose()) {
    e->ignore();
    return;
  }
  // The base handler calls reject(), which leads to done() and so stores the placement.
  QDialog::closeEvent(e);
}

void frmView::changeEvent(QEvent* e) {
  // Catches state changes that bypass MaxWindowCommand, such as the title bar's maximize button.
  if (e->type() == QEvent::WindowStateChange) ShowMaxCaption();
  QDialog::changeEvent(e);
}

bool ViewFile(QWidget* parent, const std::string& path) {
  viewer::TextFile file;
  switch (viewer::LoadTextFile(path, file)) {
    case viewer::LoadStatus::TooLarge:
      Tell("ファイルサイズが大きいので表示できません");
      return false;
    case viewer::LoadStatus::CannotOpen:
      Tell("ファイルを開けません");
      return false;
    case viewer::LoadStatus::Ok:
      break;
  }
  frmView view(path, std::move(file), parent);
  view.Load();
  view.exec();
  // The exec() result is no substitute: F1 accepts the dialog even when nothing was changed or the
  // user declined to save.
  return view.saved();
}

}  // namespace vu
