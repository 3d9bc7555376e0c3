/*
 * Keeps a combo box of drive letters, each row holding its upper-case letter as item data, from
 * which drive and RowOf read. A changed row reaches listeners as driveChanged through the lambda
 * in the constructor. Reload and putBack set quiet_ around their changes, because rebuilding or
 * removing rows also moves the current index.
 */
#include "platform/ui/drive_list_box.h"

#include <cctype>

namespace vu::ui {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
  Reload();
  connect(this, &QComboBox::currentIndexChanged, this, [this](int row) {
    if (!quiet_ && row >= 0) emit driveChanged(static_cast<char>(itemData(row).toInt()));
  });
}

void DriveListBox::Reload() {
  quiet_ = true;
  // Read before clear() drops the rows; a letter that is gone afterwards gives row -1, no
  // selection.
  char keep = drive();
  clear();
  for (const auto& d : drives::DriveTable::Instance().drives()) {
    addItem(QString::fromUtf8(drives::DriveTable::DisplayName(d)), static_cast<int>(d.letter));
  }
  if (keep) setCurrentIndex(RowOf(keep));
  quiet_ = false;
}

char DriveListBox::drive() const {
  int row = currentIndex();
  return row < 0 ? 0 : static_cast<char>(itemData(row).toInt());
}

int DriveListBox::RowOf(char letter) const {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int i = 0; i < count(); ++i) {
    if (itemData(i).toInt() == letter) return i;
  }
  return -1;
}

void DriveListBox::setDrive(char letter, bool force) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  int row = RowOf(letter);
  if (row < 0) {
    addItem(QString("%1:").arg(QChar(letter).toLower()), static_cast<int>(letter));
    row = count() - 1;
  }
  // Setting the same index again sends no signal, so a forced repeat must emit by itself.
  if (row == currentIndex()) {
    if (force) emit driveChanged(letter);
    return;
  }
  setCurrentIndex(row);
}

void DriveListBox::putBack(char letter) {
  quiet_ = true;
  int row = RowOf(letter);
  if (row >= 0) setCurrentIndex(row);
  // A row added only for an unknown letter goes away again.
  for (int i = count() - 1; i >= 0; --i) {
    // Runs from the end so that a removal does not shift rows still to be checked. The selected
    // row stays even when the table lacks its letter.
    char l = static_cast<char>(itemData(i).toInt());
    if (i != currentIndex() && !drives::DriveTable::Instance().Find(l)) removeItem(i);
  }
  quiet_ = false;
}

}  // namespace vu::ui
