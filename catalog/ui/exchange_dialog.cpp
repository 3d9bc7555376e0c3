/*
 * Builds the common frame of a directory-choosing dialog and keeps its drive box and directory box
 * in step. Load opens the directory box on the working directory and then sets the drive box to
 * match; afterwards a change of drive moves the directory box. Derived classes supply Ok, which
 * reads the choice through ChosenDir, and report through Show.
 */
#include "catalog/ui/exchange_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "catalog/disk_scan.h"
#include "platform/drives/drives.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace vu {

using ui::TwipsRect;

ExchangeDialog::ExchangeDialog(const char* name, const char* caption, const char* label, QWidget* parent)
    : QDialog(parent) {
  setObjectName(name);
  setWindowTitle(QString::fromUtf8(caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsRect(0, 0, 5400, 4200).size());

  Label1 = new QLabel(QString::fromUtf8(label), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(120, 120, 5160, 255));
  Drive1 = new ui::DriveListBox(this);
  Drive1->setObjectName("Drive1");
  Drive1->setGeometry(TwipsRect(120, 480, 3600, 345));
  Dir1 = new ui::DirListBox(this);
  Dir1->setObjectName("Dir1");
  Dir1->setGeometry(TwipsRect(120, 900, 3600, 3120));
  Command1 = new QPushButton(QString::fromUtf8("ＯＫ"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(3960, 900, 1320, 435));
  Command1->setDefault(true);
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(3960, 1440, 1320, 435));
  Command2->setAutoDefault(false);

  connect(Command1, &QPushButton::clicked, this, [this] { Ok(); });
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Drive1, &ui::DriveListBox::driveChanged, this, &ExchangeDialog::DriveChange);
}

void ExchangeDialog::Load() {
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  // When the working directory cannot be read, the box opens on "/" instead of an empty path.
  Dir1->setPath(ec ? "/" : cwd);
  Drive1->Reload();
  // The drive is looked up from the path the box holds now, so setPath has to come first; a path
  // under no known drive leaves the drive box as Reload left it.
  if (auto d = drives::DriveTable::Instance().DriveOf(Dir1->path())) Drive1->putBack(d->letter);
  Dir1->setFocus();
}

std::string ExchangeDialog::ChosenDir() const { return Dir1->highlightedPath(); }

void ExchangeDialog::Show(const catalog::Notice& n) { ui::MsgBox(n.text, ui::MsgButtons::Ok, n.icon, n.title); }

void ExchangeDialog::DriveChange(char letter) {
  auto& table = drives::DriveTable::Instance();
  const std::string dir = table.CurrentDir(letter);
  // The directory box is touched only for a ready drive, and a successful setPath ends the change
  // here. Everything below is the failure path.
  if (table.IsReady(letter) && Dir1->setPath(dir)) return;
  std::string text = "ディスクがセットされてません";
  if (table.IsReady(letter)) {
    std::error_code ec;
    // A ready drive fails in two ways: a directory that exists but would not open, and one that is
    // not found. An error while checking counts as not found, since exists then returns false.
    text = std::filesystem::exists(dir, ec) ? dir + ": 開けません" : "ファイルが見つかりません\r" + dir;
  }
  Show({text, "エラー", ui::MsgIcon::Exclamation});
  reject();
}

}  // namespace vu
