// frmLogLoad: the hidden window of "Niftyログ読み取り". Loading it runs the
// whole import (ImportLog): the open chooser for the log, LogImport into the
// data directory, and one box with the report at the end.
#pragma once

#include <QWidget>

#include "catalog/log_import.h"

namespace vu {

// The chooser's filter.
inline constexpr const char* kLogFileFilter =
    "ログファイル(*.TXT *.LOG *.NIF))|*.txt;*.log;*.NIF|すべてのファイル (*.*)|*.*|";

class frmLogLoad : public QWidget {
  Q_OBJECT
 public:
  explicit frmLogLoad(QWidget* parent = nullptr);

  // The load event: runs ImportLog. The window is never shown.
  void Load();
  void ImportLog();

  // What the last import did (empty when the chooser was cancelled).
  const catalog::LogImportReport& report() const { return report_; }

 private:
  catalog::LogImportReport report_;
};

}  // namespace vu
