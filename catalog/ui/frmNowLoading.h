// The scan window: runs DiskScan over NewDiskDrive into NewDiskName, a few
// directories per tick of Timer1, showing the count in Label1; "中止"
// cancels. Opened modally by fmNewDisk once the disk's folder exists.
#pragma once

#include <QDialog>
#include <memory>

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"

class QLabel;
class QPushButton;
class QTimer;

namespace vu {

class frmNowLoading : public QDialog {
  Q_OBJECT
 public:
  explicit frmNowLoading(QWidget* parent = nullptr);
  ~frmNowLoading() override;

  // The timer's tick: steps while less than 10 ms of the tick have passed.
  void ScanTimerTick();
  // "中止".
  void CancelScan();

  const catalog::DiskScan* scan() const { return scan_.get(); }

  QLabel* Label1;
  QPushButton* Command1;  // 中止
  QTimer* Timer1;

 public slots:
  void reject() override;  // Escape and the window manager's close cancel too

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void StartScan();
  void EndScan();

  catalog::CatalogStore store_{"."};
  std::unique_ptr<catalog::DiskScan> scan_;
  bool ended_ = false;
};

}  // namespace vu
