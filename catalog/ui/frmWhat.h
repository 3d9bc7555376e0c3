// The one-line prompt: a question, an entry and "決定" / "キャンセル". The
// text comes back in PromptResult.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vu {

class frmWhat : public QDialog {
  Q_OBJECT
 public:
  explicit frmWhat(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Text1;
  QPushButton* Command1;  // 決定
  QPushButton* Command2;  // キャンセル
};

// Shows frmWhat modally with `question`, `initial` in the entry and
// `caption` ("" keeps the design caption, a blank). PromptResult is
// `initial` unless "決定" (or Enter) took the entry's text.
void ShowPrompt(const std::string& question, const std::string& initial, const std::string& caption);

}  // namespace vu
