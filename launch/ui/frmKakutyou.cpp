/*
 * Shows the association table as a sorted list and leads to editing, adding and deleting. The list
 * is a copy of AssocTable(): each change goes to the store and the table first, and FillList then
 * rebuilds the items. The extension to edit travels to the editor through Shared().EditExtension,
 * which is empty for a new one. Keys pressed in the list are caught by the event filter and run
 * the same methods as the buttons.
 */
#include "launch/ui/frmKakutyou.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "fileops/ui/dialog_frame.h"
#include "launch/assoc_edit.h"
#include "launch/assoc_table.h"
#include "launch/ui/frmKakutyouSetting.h"
#include "state/ui/window_placer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

namespace {

constexpr const char* kSection = "frmKakutyou";

// Rows sort by their text with letters compared without case, as the
// platform's list view sorted them: "doc" stands among the D's.
class Row : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    // An item outside a tree has no sort column to ask for, so it compares by the first.
    int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

}  // namespace

frmKakutyou::frmKakutyou(QWidget* parent) : QDialog(parent) {
  SetUpDialogFrame(this, {kSection, "拡張子関連づけ起動設定", 4545, 4080, 2175, 990});
  placer_ = new WindowPlacer(this, {kSection, {2175, 990, 0, 0}, PlacementSave::Position});
  placer_->Restore();
  Frame1 = new QGroupBox(this);
  Frame1->setObjectName("Frame1");
  Frame1->setGeometry(TwipsRect(120, 60, 4305, 3405));
  ListView1 = new QTreeWidget(Frame1);
  ListView1->setObjectName("ListView1");
  ListView1->setGeometry(TwipsRect(120, 180, 4065, 3105));
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QString::fromUtf8("拡張子"), QString::fromUtf8("コメント")});
  ListView1->setRootIsDecorated(false);
  ListView1->setColumnWidth(0, ui::TwipsToPixels(1000));
  // The filter has to come before the list's own key handling, which would take letters such as D
  // for a search among the items.
  ListView1->installEventFilter(this);
  auto button = [&](const char* name, const char* caption, double left) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(left, 3585, 1335, 375));
    return b;
  };
  Command1 = button("Command1", "削除/D", 120);
  Command2 = button("Command2", "追加/I", 1605);
  Command3 = button("Command3", "戻る/ESC", 3090);
  setTabOrder(ListView1, Command1);
  setTabOrder(Command1, Command2);
  setTabOrder(Command2, Command3);
  connect(Command1, &QPushButton::clicked, this, &frmKakutyou::DeleteCurrent);
  connect(Command2, &QPushButton::clicked, this, &frmKakutyou::Add);
  connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
  // Only a double-click on an item edits; one beside the items does nothing.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { EditCurrent(); });
  FillList();
  ListView1->setFocus(Qt::OtherFocusReason);
}

void frmKakutyou::FillList() {
  // With sorting on, each new text could move its row and sort the list again during the fill.
  ListView1->setSortingEnabled(false);
  ListView1->clear();
  const auto& t = AssocTable();
  for (int r = 0; r < t.Count(); ++r) {
    auto* it = new Row(ListView1);
    it->setText(0, QString::fromUtf8(t.rows[r][0]));
    it->setText(1, QString::fromUtf8(t.rows[r][6]));
    // The extension's stored bytes go along with the item, because the shown text may differ from
    // them where they are not valid UTF-8. Editing and deleting need the exact key.
    it->setData(0, Qt::UserRole, QByteArray::fromStdString(t.rows[r][0]));
  }
  ListView1->setSortingEnabled(true);
  // Each fill goes back to sorting by extension, whatever column the user had chosen in the
  // header.
  ListView1->sortByColumn(0, Qt::AscendingOrder);
  // The list has a current item from the start, so Enter and D reach it.
  if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));
}

void frmKakutyou::EditCurrent() {
  QTreeWidgetItem* it = ListView1->currentItem();
  if (!it) return;
  // Must be set before OpenEditor, since the editor reads it while it is being constructed.
  Shared().EditExtension = it->data(0, Qt::UserRole).toByteArray().toStdString();
  OpenEditor();
}

void frmKakutyou::Add() {
  // Asked before the editor opens, so nobody fills in an entry that has no room. SaveAssociation
  // checks again when saving.
  if (launch::AssocTableFull()) {
    ui::MsgBox("これ以上登録できません", ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "追加");
    return;
  }
  Shared().EditExtension.clear();
  OpenEditor();
}

void frmKakutyou::OpenEditor() {
  frmKakutyouSetting editor(this);
  // An accepted editor has already had the table reloaded, so filling from it is enough. A
  // rejected one leaves the list and its current item as they were.
  if (editor.exec() == QDialog::Accepted) FillList();
  ListView1->setFocus(Qt::OtherFocusReason);
}

void frmKakutyou::DeleteCurrent() {
  QTreeWidgetItem* it = ListView1->currentItem();
  if (!it) return;
  // A copy of the key, not a reference into the item: FillList deletes the items.
  const std::string ext = it->data(0, Qt::UserRole).toByteArray().toStdString();
  if (launch::IsFixedExtension(ext)) {
    ui::MsgBox(ext + "は削除できません", ui::MsgButtons::Ok, ui::MsgIcon::None, "削除");
    return;
  }
  if (ui::MsgBox(ext + "を削除します", ui::MsgButtons::OkCancel, ui::MsgIcon::None, "削除") != ui::MsgAnswer::Ok)
    return;
  // Reloads the table as well, so it has to run before FillList.
  launch::DeleteAssociation(ext);
  FillList();
  ListView1->setFocus(Qt::OtherFocusReason);
}

bool frmKakutyou::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListView1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Compares the typed text in upper case, so "d" and "D" do the same.
    const QString t = k->text().toUpper();
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      EditCurrent();
      // A handled key stops here, so neither the list nor a default button acts on it a second
      // time. Other keys, the arrows among them, go on to the list.
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (t == "I") {
      Add();
      return true;
    }
    if (t == "D") {
      DeleteCurrent();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// Accepting, rejecting and closing the window all end in done(), so the position is saved on each
// of these ways out, before the base class hides the dialog.
void frmKakutyou::done(int r) {
  placer_->Save();
  QDialog::done(r);
}

}  // namespace vu
