// The catalog's own dialogs that the catalog window opens from its menus.
#pragma once

class QWidget;

namespace vu {

// frmDataIns, the import of an exported disk; Main has closed.
void OpenImportDialog();
// frmLogLoad, the log import, which does its whole work while it loads;
// Main reloads its lists afterwards.
void RunLogImport(QWidget* parent);
// frmDataSave, the export of TransferDisk, modal over Main.
void OpenExportDialog(QWidget* parent);

}  // namespace vu
