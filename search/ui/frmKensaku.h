// The pattern of a search by file name (SearchMode 2, "*.*" at first) or by
// title (3, empty at first). "実行" or Enter hands it to frmKenShow; a
// pattern that cannot be used is said and the dialog stays. "キャンセル",
// Esc, the close box or an empty entry go back to the catalog window.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vu {

class frmKensaku : public QDialog {
  Q_OBJECT
 public:
  explicit frmKensaku(QWidget* parent = nullptr);

  void Load();
  void RunCommand();     // "実行"
  void CancelCommand();  // "キャンセル"

  QLabel* Label1;
  QLineEdit* Text1;
  QPushButton* Command1;
  QPushButton* Command2;

 protected:
  void reject() override;  // Esc
  void closeEvent(QCloseEvent* e) override;

 private:
  bool handed_over_ = false;  // closed to open the results
};

// Opens frmKenShow for SearchPattern; it returns to the catalog window
// itself when the search cannot start.
void OpenSearchResults();

}  // namespace vu
