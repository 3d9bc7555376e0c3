// The scan window: runs DiskScan over NewDiskDrive into NewDiskName, a few
// directories per tick of Timer1, showing the count in Label1; "中止"
// cancels. Opened modally by fmNewDisk once the disk's folder exists, and
// for a rescan over the rescan's own walk.
#pragma once

#include <QDialog>
#include <memory>

#include "catalog/catalog_store.h"
#include "catalog/disk_scan.h"
#include "catalog/rescan.h"

class QLabel;
class QPushButton;
class QTimer;

namespace vu {

// The folder walked as the root of drive "d:"; a letter without a drive
// gives a folder that is not there, so the walk fails as a disk that is not
// in its drive.
std::string DriveRootOf(std::string_view drive);

class frmNowLoading : public QDialog {
  Q_OBJECT
 public:
  explicit frmNowLoading(QWidget* parent = nullptr);
  // Walks `rescan` (Start and its steps) instead of a registration.
  frmNowLoading(catalog::RescanDisk& rescan, QWidget* parent);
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
  catalog::RescanDisk* rescan_ = nullptr;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace vu
