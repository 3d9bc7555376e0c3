/*
 * Asks for a pattern, checks it and either stores it in the shared state and opens the results, or
 * goes back to the catalog window. Both ways out pass through close(), where handed_over_ tells
 * closeEvent which one it is. SearchMode must be set before Load, which picks the label and first
 * text from it.
 */
#include "search/ui/frmKensaku.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "catalog/ui/catalog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "search/name_search.h"
#include "search/ui/frmKenShow.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

frmKensaku::frmKensaku(QWidget* parent) : QDialog(parent) {
  setObjectName("frmKensaku");
  setWindowTitle(QString::fromUtf8("ファイル名から検索"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(120, 120, 3600, 255));
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(TwipsRect(120, 420, 3600, 330));
  Command1 = new QPushButton(QString::fromUtf8("実行"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(1320, 900, 1100, 375));
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(2620, 900, 1100, 375));
  // Enter in Text1 already runs the search through returnPressed; an auto-default button would be
  // clicked by the same key as well.
  Command1->setAutoDefault(false);
  Command2->setAutoDefault(false);
  connect(Command1, &QPushButton::clicked, this, &frmKensaku::RunCommand);
  connect(Command2, &QPushButton::clicked, this, &frmKensaku::CancelCommand);
  connect(Text1, &QLineEdit::returnPressed, this, &frmKensaku::RunCommand);
  setFixedSize(ui::TwipsToPixels(3960), ui::TwipsToPixels(1450));
}

void frmKensaku::Load() {
  const bool by_name = Shared().SearchMode == 2;
  Label1->setText(QString::fromUtf8(by_name ? "ファイル名" : "タイトル"));
  Text1->setText(QString::fromUtf8(by_name ? "*.*" : ""));
  Text1->selectAll();
  Text1->setFocus();
}

void frmKensaku::RunCommand() {
  const std::string typed = Text1->text().toStdString();
  if (typed.empty()) {
    CancelCommand();
    return;
  }
  if (std::string why = search::SearchPatternProblem(typed); !why.empty()) {
    ui::MsgBox(why, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "ファイル名から検索");
    Text1->setFocus();
    return;
  }
  Shared().SearchPattern = typed;
  // Set before close(), which runs closeEvent at once: otherwise SearchMode would become 0 and the
  // results window would search titles even for a name pattern.
  handed_over_ = true;
  close();
  OpenSearchResults();
}

void frmKensaku::CancelCommand() { close(); }

void frmKensaku::reject() { CancelCommand(); }

void frmKensaku::closeEvent(QCloseEvent* e) {
  e->accept();  // not QDialog's, which would go round through reject()
  if (handed_over_) return;
  handed_over_ = true;  // once
  Shared().SearchMode = 0;
  // Runs from the event loop after this handler has returned, and captures nothing, so it does not
  // depend on the dialog still existing.
  QTimer::singleShot(0, [] { ShowMain(); });
}

// With WA_DeleteOnClose, close() also frees a window that was never shown.
void OpenSearchResults() {
  auto* w = new frmKenShow;
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (!w->Load()) {
    w->close();
    return;
  }
  w->show();
}

}  // namespace vu
