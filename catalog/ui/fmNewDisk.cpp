/*
 * Collects genre, title and drive for a new disk, or only the drive for a rescan, and runs the
 * scan that follows. The caller calls either Load or LoadRescan before exec; LoadRescan fills
 * rescan_disk_, and that string alone decides which way Register goes. A registration passes its
 * values to the scan window through Shared(), while a rescan hands over a RescanDisk object, whose
 * state and differences are read back afterwards.
 */
#include "catalog/ui/fmNewDisk.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cctype>

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/frmNowLoading.h"
#include "catalog/ui/frmRescan.h"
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
  // A genre typed by the user stays in the edit field only; Enter does not add it to the list.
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
  // Adding the first item to an empty combo box selects it, so the selection and the text are
  // cleared again to make the user name a genre.
  Combo1->setCurrentIndex(-1);
  Combo1->setEditText(QString());
  Drive1->Reload();
  // Top to bottom, as the form reads: ジャンル名 first.
  Combo1->setFocus();
}

bool fmNewDisk::LoadRescan(const std::string& disk) {
  catalog::DiskEntry entry;
  catalog::DirRecord root;
  // Both records are read before any widget changes, so a failure leaves the form and rescan_disk_
  // as they were. The second read runs only if the first succeeded.
  catalog::Status s = WorkingCatalog().FindDiskEntry(disk, entry);
  if (s) s = WorkingCatalog().ReadDirRecord(disk, 1, root);
  if (!s) {
    ui::MsgBox("再スキャンできません。\r" + s.error, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return false;
  }
  // From here on the command button rescans instead of registering.
  rescan_disk_ = disk;
  setWindowTitle(QString::fromUtf8("再スキャン"));
  Combo1->clear();
  Combo1->setEditText(QString::fromUtf8(entry.Genre));
  Combo1->setEnabled(false);
  Text2->setText(QString::fromUtf8(disk));
  Text2->setReadOnly(true);
  Text2->setEnabled(false);
  Drive1->Reload();
  // Only the first letter of the root's name counts: "c:" selects drive 'C'. An empty name leaves
  // the list's own choice.
  if (!root.Name.empty()) Drive1->setDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(root.Name[0]))));
  Drive1->setFocus();
  return true;
}

void fmNewDisk::Rescan() {
  // The first two characters of the list entry, in lower case, name the drive: an entry starting
  // "D:" gives "d:".
  std::string drive = Drive1->currentText().toStdString().substr(0, 2);
  for (char& c : drive) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Declared outside the block below because both windows work on this one object; it must outlive
  // them.
  catalog::RescanDisk rescan(WorkingCatalog(), {rescan_disk_, drive, DriveRootOf(drive)});
  {
    // The inner scope destroys the scan window before any result is shown.
    frmNowLoading loading(rescan, this);
    loading.exec();
  }
  // A cancelled or failed walk ends here without a message, since the scan window has already
  // reported a failure.
  if (rescan.state() != catalog::RescanDisk::State::Ready) {
    reject();
    return;
  }
  // No difference also closes as rejected, so Accepted from a rescan means that the update was
  // taken.
  if (rescan.diff().empty()) {
    ui::MsgBox("変更はありません", ui::MsgButtons::Ok, ui::MsgIcon::Information, "再スキャン");
    reject();
    return;
  }
  frmRescan difference(rescan, this);
  if (difference.exec() == QDialog::Accepted) {
    accept();
  } else {
    reject();
  }
}

void fmNewDisk::Register() {
  if (!rescan_disk_.empty()) {
    Rescan();
    return;
  }
  const std::string genre = Combo1->currentText().toStdString();
  std::string name;
  // The check returns a notice when it refuses the input; otherwise the code goes on with the
  // title it put in name, not with the raw text of the field.
  if (auto n = catalog::CheckRegistration(genre, Text2->text().toStdString(), name)) {
    ui::MsgBox(n->text, ui::MsgButtons::Ok, n->icon, n->title);
    return;
  }
  // The scan window takes its parameters from these fields when it is shown, so they must be set
  // before it opens.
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
  // The result of the scan window is not looked at: the dialog closes as accepted after a
  // cancelled or failed scan too.
  accept();
}

}  // namespace vu
