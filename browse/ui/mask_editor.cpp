/*
 * Keeps a pattern file and the list on screen in step: each command goes to the file first, and
 * the list changes only after that call succeeded. PatternEditor opens PatternEntry for an
 * addition and learns from its added() whether a line was written. The mode lives only in the
 * radio buttons until done() stores it. No constructor here calls Load(), so whoever opens an
 * editor runs it first; otherwise the list is empty, no button is checked and closing stores
 * kModeAll.
 */
#include "browse/ui/mask_editor.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "catalog/ui/catalog_window.h"

namespace vu {
namespace {

using ui::TwipsRect;


void Tell(const std::string& text) { ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Critical, "エラー"); }

// With CustomizeWindowHint the title bar has just the buttons named here: close, but no minimize
// or maximize, to suit the fixed sizes.
constexpr Qt::WindowFlags kFixed = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

PatternEntry::PatternEntry(browse::MaskFile file, const char* caption, QWidget* parent)
    : QDialog(parent), file_(file) {
  setObjectName(file == browse::MaskFile::Browser ? "frmTuika" : "frmTuika2");
  setWindowTitle(QString::fromUtf8(caption));
  setWindowFlags(kFixed);
  setFixedSize(TwipsRect(0, 0, 4680, 1500).size());
  Label1 = new QLabel(QString::fromUtf8("追加するファイル名を入力してください"), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(120, 120, 4440, 255));
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(TwipsRect(120, 480, 4440, 315));
  Command1 = new QPushButton("OK", this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(2040, 960, 1200, 375));
  Command1->setDefault(true);  // Enter in the entry
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(3360, 960, 1200, 375));
  connect(Command1, &QPushButton::clicked, this, &PatternEntry::Confirm);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void PatternEntry::Confirm() {
  const std::string typed = Text1->text().toStdString();
  // An empty entry counts as a cancel. Nothing is trimmed, so a single space still goes to
  // AppendPattern.
  if (typed.empty()) {
    reject();
    return;
  }
  // A pattern the match cannot use, or the code page cannot hold, is refused
  // here: in the file it would stop every later opening.
  if (catalog::Status s = browse::AppendPattern(WorkingCatalog(), file_, typed); !s) {
    Tell(s.error);
    // The dialog stays open with the text in place, so it can be corrected.
    return;
  }
  // Set only once the file has the line, because AddCommand takes a non-empty added() as proof of
  // that.
  added_ = typed;
  accept();
}

// The pointer entry_caption is kept, not its text, so it must outlive the editor; string literals
// do.
PatternEditor::PatternEditor(browse::MaskFile file, const char* caption, const char* entry_caption, QWidget* parent,
                             std::function<void()> closed)
    : QDialog(parent), file_(file), entry_caption_(entry_caption), closed_(std::move(closed)) {
  setWindowTitle(QString::fromUtf8(caption));
  setWindowFlags(kFixed);
  setFixedSize(TwipsRect(0, 0, 5400, 3600).size());
  // Radio buttons under one parent exclude each other, so checking one in Load() is enough to
  // clear the others.
  auto option = [this](const char* name, int mode, double top) {
    auto* b = new QRadioButton(QString::fromUtf8(browse::ModeCaption(file_, mode)), this);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(120, top, 5160, 300));
    return b;
  };
  Option1 = option("Option1", browse::kModeAll, 120);
  Option2 = option("Option2", browse::kModeOnly, 420);
  Option3 = option("Option3", browse::kModeExcept, 720);
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  // Rows stand in sorted order, not in file order, so removal goes by text and never by row
  // number.
  List1->setSortingEnabled(true);
  List1->setSelectionMode(QAbstractItemView::MultiSelection);
  List1->setGeometry(TwipsRect(120, 1080, 3840, 2340));
  Command1 = new QPushButton(QString::fromUtf8("追加"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(4080, 1080, 1200, 375));
  Command2 = new QPushButton(QString::fromUtf8("削除"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(4080, 1560, 1200, 375));
  connect(Command1, &QPushButton::clicked, this, &PatternEditor::AddCommand);
  connect(Command2, &QPushButton::clicked, this, &PatternEditor::RemoveCommand);
}

// Clears the list first, so a second call does not double the rows. A mode that is neither
// kModeOnly nor kModeExcept selects Option1.
void PatternEditor::Load() {
  browse::PatternList list;
  List1->clear();
  if (catalog::Status s = browse::OpenPatternList(WorkingCatalog(), file_, list); !s) {
    Tell("データが表示できません\r" + s.error);
  }
  (list.mode == browse::kModeOnly ? Option2 : list.mode == browse::kModeExcept ? Option3 : Option1)->setChecked(true);
  for (const auto& p : list.patterns) List1->addItem(QString::fromStdString(p));
}

void PatternEditor::AddCommand() {
  PatternEntry entry(file_, entry_caption_, this);
  entry.exec();
  if (!entry.added().empty()) List1->addItem(QString::fromStdString(entry.added()));
}

// Runs from the bottom up, so a deletion does not shift rows still to be visited. A failure stops
// the loop; what was removed before it stays removed in both file and list.
void PatternEditor::RemoveCommand() {
  for (int i = List1->count() - 1; i >= 0; --i) {
    QListWidgetItem* item = List1->item(i);
    if (!item || !item->isSelected()) continue;
    // A copy, since the inner loop deletes the item itself.
    const QString text = item->text();
    int removed = 0;
    if (catalog::Status s = browse::RemovePattern(WorkingCatalog(), file_, text.toStdString(), removed); !s) {
      Tell(s.error);
      return;
    }
    // The file lost every line equal to it; so does the list.
    for (int j = List1->count() - 1; j >= 0; --j) {
      // takeItem hands the item over to the caller, hence the delete.
      if (List1->item(j)->text() == text) delete List1->takeItem(j);
    }
    // Equal rows go together, so the list may now end before i. With a, b, b, b and i = 3, one row
    // is left, i becomes 1, and the next pass looks at row 0.
    i = std::min(i, List1->count());
  }
}

int PatternEditor::SelectedMode() const {
  if (Option2->isChecked()) return browse::kModeOnly;
  if (Option3->isChecked()) return browse::kModeExcept;
  return browse::kModeAll;
}

// Accept, reject, Esc and the title bar's close button all end here, so there is no way to close
// without storing the mode. The mode is written before closed_ runs, so a callback that rereads
// the file finds the new one. If saving fails, the dialog still closes and the callback still
// runs.
void PatternEditor::done(int result) {
  if (catalog::Status s = browse::SavePatternMode(WorkingCatalog(), file_, SelectedMode()); !s) Tell(s.error);
  QDialog::done(result);
  if (closed_) closed_();
}

frmMask::frmMask(QWidget* parent, std::function<void()> refill)
    : PatternEditor(browse::MaskFile::Browser, "マスク", "マスク：追加", parent, std::move(refill)) {
  setObjectName("frmMask");
}

// Passes no callback, so closed_ is empty and done() skips it.
frmMask2::frmMask2(QWidget* parent)
    : PatternEditor(browse::MaskFile::Duplicate, "同名検索：オプション", "同名検索：オプション：追加", parent) {
  setObjectName("frmMask2");
}

}  // namespace vu
