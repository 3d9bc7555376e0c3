// frmZokusei: the attributes of the snapshot's entries. The boxes show which
// attributes at least one entry has; OK gives every entry exactly the ticked
// set (failures, a link among them, are skipped without a word).
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vu {

class frmZokusei : public QDialog {
  Q_OBJECT
 public:
  explicit frmZokusei(QWidget* parent = nullptr);

  // The ticked set as attribute bits.
  unsigned Ticked() const;

  std::array<QCheckBox*, 4> Check1;  // 読み取り専用, アーカイブ, 隠しファイル, システム
  QPushButton* Command1;
  QPushButton* Command2;
  QLabel* Label1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Ok();
};

}  // namespace vu
