/*
 * Runs a log import from file choice to closing report in one blocking call, with this widget
 * serving only as the chooser's parent. The result stays in report_ for the caller to read
 * afterwards.
 */
#include "catalog/ui/frmLogLoad.h"

#include <QApplication>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ui/choosers.h"
#include "platform/ui/message_box.h"
#include "state/shared_state.h"

namespace vu {

frmLogLoad::frmLogLoad(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("frmLogLoad");
  setWindowTitle(QString::fromUtf8("Form1"));
}

void frmLogLoad::Load() { ImportLog(); }

void frmLogLoad::ImportLog() {
  // Cleared first, so a cancelled chooser or a failed chdir does not leave the previous import's
  // figures.
  report_ = {};
  const std::string log = ui::ChooseOpenFile(this, {"", kLogFileFilter, "", ""});
  if (log.empty()) return;
  // The chooser may have moved the working directory.
  const std::string& data = Shared().DataDir;
  if (!data.empty() && ::chdir(data.c_str()) != 0) {
    ui::MsgBox(data + ": " + std::strerror(errno), ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return;
  }
  catalog::CatalogStore store(".");
  catalog::LogImport import(store);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  catalog::Status s = catalog::ImportLogFile(log, import);
  QApplication::restoreOverrideCursor();
  report_ = import.report();
  // An error before the first line shows the error alone; one after some lines falls through to
  // the report, whose completeness picks the icon.
  if (!s && report_.lines == 0) {
    ui::MsgBox(s.error, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
    return;
  }
  ui::MsgBox(catalog::LogImportReportText(report_), ui::MsgButtons::Ok,
             report_.complete() ? ui::MsgIcon::Information : ui::MsgIcon::Exclamation, "Niftyログ読み取り");
}

}  // namespace vu
