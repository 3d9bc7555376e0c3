// The drive box: one row per drive letter, "d: [LABEL]".
#pragma once

#include <QComboBox>

#include "platform/drives/drives.h"

namespace vu::ui {

class DriveListBox : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveListBox(QWidget* parent = nullptr);

  // Re-reads the drives of DriveTable::Instance().
  void Reload();

  // The selected letter (upper case), 0 when there is none.
  char drive() const;

  // Selects a letter. A letter the table does not know is added as a row of
  // its own, so that the change event can find it not ready. Emits
  // driveChanged when the letter differs from the current one, or always with
  // `force`.
  void setDrive(char letter, bool force = false);

  // Selects a letter without emitting driveChanged (putting the box back).
  void putBack(char letter);

 signals:
  void driveChanged(char letter);

 private:
  int RowOf(char letter) const;
  bool quiet_ = false;
};

}  // namespace vu::ui
