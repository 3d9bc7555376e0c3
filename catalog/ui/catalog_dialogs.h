// Where the catalog window hands over to the windows that come with other
// parts of the catalog. Each is one function, filled by the window it names.
// The windows that replace the catalog window (browser, import, searches)
// show it again through ShowMain() when they close.
#pragma once

class QWidget;

namespace vu {

// frDataBase, the disk browser of CurrentDisk; Main has closed.
void OpenDiskBrowser();
// frmDataIns, the import of an exported disk; Main has closed.
void OpenImportDialog();
// frmLogLoad, the log import, which does its whole work while it loads;
// Main reloads its lists afterwards.
void RunLogImport(QWidget* parent);
// frmKensaku, the search by name (SearchMode 2) or title (3); Main has closed.
void OpenSearchDialog();
// frmDoumei, the duplicate-name search over SelectedDisks; Main has closed.
void OpenDuplicateSearch();
// frmMask2, the duplicate search's options, modal over Main.
void OpenDuplicateOptions(QWidget* parent);
// frmDataSave, the export of TransferEntry, modal over Main.
void OpenExportDialog(QWidget* parent);
// "追加" and "削除" of frmMenus' menu "データベース", for the browser.
void AddFileRecordCommand();
void DeleteFileRecordCommand();

}  // namespace vu
