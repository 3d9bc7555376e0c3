/*
 * Owns the two pop-up menus and carries out the commands of the catalog window's one. Those
 * commands take their disk from Shared().PopupDisk, which must be set before the menu pops up, and
 * bring the open catalog window up to date through RefreshMain. The disk browser's two actions are
 * only created here, without handlers.
 */
#include "catalog/ui/frmMenus.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "catalog/disk_edit.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/fmNewDisk.h"
#include "catalog/ui/frmWhat.h"
#include "catalog/ui/Main.h"
#include "platform/ui/message_box.h"
#include "state/shared_state.h"

namespace vu {

namespace {

void Show(const catalog::Notice& n) { ui::MsgBox(n.text, ui::MsgButtons::Ok, n.icon, n.title); }

}  // namespace

frmMenus* frmMenus::Instance() {
  // The guarded pointer turns null if the widget is destroyed, and the next request then builds a
  // new one.
  static QPointer<frmMenus> menus;
  if (!menus) menus = new frmMenus();
  return menus;
}

frmMenus::frmMenus(QWidget* parent) : QWidget(parent) {
  setObjectName("frmMenus");
  setWindowTitle(QString::fromUtf8("このウインドウは実際には使用しません"));
  menuBar = new QMenuBar(this);
  // Gives each entry its caption, object name and handler in one step; the handler is tied to this
  // widget and goes with it.
  auto action = [this](QMenu* menu, const char* caption, const char* name, auto slot) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
  };
  bbbForMain120 = menuBar->addMenu(QString::fromUtf8("メイン用"));
  bbbForMain120->setObjectName("bbbForMain120");
  action(bbbForMain120, "ディスク名変更", "bbbTitleChange", [this] { TitleChangeCommand(); });
  action(bbbForMain120, "削除", "bbbTitleDel", [this] { TitleDeleteCommand(); });
  action(bbbForMain120, "再スキャン", "bbbRescan", [this] { RescanCommand(); });
  DataBase110 = menuBar->addMenu(QString::fromUtf8("データベース"));
  DataBase110->setObjectName("DataBase110");
  // The disk browser connects these two to itself.
  sssTuika = DataBase110->addAction(QString::fromUtf8("追加"));
  sssTuika->setObjectName("sssTuika");
  sssSakujo = DataBase110->addAction(QString::fromUtf8("削除"));
  sssSakujo->setObjectName("sssSakujo");
}

void frmMenus::ShowMainPopup(const QPoint& at) { bbbForMain120->popup(at); }

void frmMenus::ShowDataBasePopup(const QPoint& at, bool on_row) {
  // Set on every call, because the menu is reused and would otherwise keep the visibility of the
  // last pop-up.
  sssSakujo->setVisible(on_row);
  DataBase110->popup(at);
}

void frmMenus::TitleChangeCommand() {
  auto& s = Shared();
  // The prompt's answer is read from PromptResult on the next line, so nothing that prompts again
  // may come between.
  ShowPrompt("ディスク名を入力してください。", s.PopupDisk, "ディスク名変更");
  catalog::EditOutcome r = catalog::RenameDisk(WorkingCatalog(), s.PopupDisk, s.PromptResult);
  if (r.notice) Show(*r.notice);
  // The lists are refilled only after a real change, staying at the current genre.
  if (r.changed()) RefreshMain(s.GenreIndex);
}

void frmMenus::TitleDeleteCommand() {
  auto& s = Shared();
  catalog::Notice q = catalog::DeleteDiskQuestion(s.PopupDisk);
  // Any answer but Yes, including a closed box, leaves the disk alone.
  if (ui::MsgBox(q.text, ui::MsgButtons::YesNo, q.icon, q.title) != ui::MsgAnswer::Yes) return;
  catalog::EditOutcome r = catalog::DeleteDisk(WorkingCatalog(), s.PopupDisk);
  if (r.notice) Show(*r.notice);
  // Unlike a rename, this refreshes whatever the outcome and goes to genre index 0 instead of the
  // current one.
  RefreshMain(0);
}

void frmMenus::RescanCommand() {
  // The catalog window stays open under the rescan's dialogs.
  fmNewDisk dialog(CurrentMain());
  // LoadRescan has already shown its message when it returns false.
  if (!dialog.LoadRescan(Shared().PopupDisk)) return;
  if (dialog.exec() == QDialog::Accepted) RefreshMain(Shared().GenreIndex);
}

void frmMenus::RefreshMain(int genre_index) {
  // With no catalog window open there is nothing to refresh; the next one reads the index when it
  // loads.
  if (Main* m = CurrentMain()) m->FillGenres(genre_index);
}

}  // namespace vu
