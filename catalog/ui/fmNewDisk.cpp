#include "catalog/ui/fmNewDisk.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/frmNowLoading.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

fmNewDisk::fmNewDisk(QWidget* parent) : QDialog(parent) {
  setObjectName("fmNewDisk");
  setWindowTitle(QString::fromUtf8("新規ディスク登録"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsRect(0, 0, 4800, 2640).size());
  move(ui::TwipsToPixels(2400), ui::TwipsToPixels(2000));

  auto caption = [this](const char* text, double top) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(TwipsRect(120, top, 1500, 255));
  };
  caption("ジャンル名", 180);
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(true);
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  Combo1->setGeometry(TwipsRect(1680, 120, 3000, 315));
  caption("ディスクタイトル", 660);
  Text2 = new QLineEdit(this);
  Text2->setObjectName("Text2");
  Text2->setGeometry(TwipsRect(1680, 600, 3000, 315));
  caption("取得ディスク先", 1140);
  Drive1 = new ui::DriveListBox(this);
  Drive1->setObjectName("Drive1");
  Drive1->setGeometry(TwipsRect(1680, 1080, 3000, 315));

  Command1 = new QPushButton(QString::fromUtf8("実行"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(2160, 1800, 1200, 495));
  Command1->setDefault(true);
  Command1->setAutoDefault(false);
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(3480, 1800, 1200, 495));
  Command2->setAutoDefault(false);
  connect(Command1, &QPushButton::clicked, this, &fmNewDisk::Register);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void fmNewDisk::Load() {
  std::vector<std::string> genres;
  (void)WorkingCatalog().DistinctGenres(genres);
  Combo1->clear();
  for (const auto& g : genres) Combo1->addItem(QString::fromUtf8(g));
  Combo1->setCurrentIndex(-1);
  Combo1->setEditText(QString());
  Drive1->Reload();
  // Top to bottom, as the form reads: ジャンル名 first.
  Combo1->setFocus();
}

void fmNewDisk::Register() {
  const std::string genre = Combo1->currentText().toStdString();
  std::string name;
  if (auto n = catalog::CheckRegistration(genre, Text2->text().toStdString(), name)) {
    ui::MsgBox(n->text, ui::MsgButtons::Ok, n->icon, n->title);
    return;
  }
  auto& s = Shared();
  s.NewDiskName = name;
  s.NewDiskDrive = Drive1->currentText().toStdString();
  s.NewDiskGenre = genre;
  switch (catalog::CheckDiskFolderFree(WorkingCatalog(), name)) {
    case catalog::FolderResult::Free:
      break;
    case catalog::FolderResult::Exists: {
      catalog::Notice n = catalog::DuplicateNameNotice();
      ui::MsgBox(n.text, ui::MsgButtons::Ok, n.icon, n.title);
      return;
    }
    case catalog::FolderResult::Failed:
      return;  // the dialog stays open
  }
  frmNowLoading loading(this);
  loading.exec();
  accept();
}

}  // namespace vu
