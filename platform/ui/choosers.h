// The common dialogs the windows use: the open-file and save-file choosers
// and the font chooser (with a list's text colour).
//
// Windows call ChooseOpenFile, ChooseSaveFile and ChooseFont, never QFileDialog or
// QFontDialog themselves, so a test can answer them: while a
// ChooserRecorder is alive, it records what each call asked and gives the
// answers queued for it (cancel once the queue is empty), and no dialog
// opens.
#pragma once

#include <QColor>
#include <QFont>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vu::ui {

struct SaveFileRequest {
  std::string title;   // the caption; "" for the dialog's own
  // Pairs of description and pattern, each ended by "|":
  // "テキスト(*.TXT)|*.TXT|ALL FILE(*.*)|*.*|". The first pair is chosen.
  std::string filter;
  std::string directory;  // where the chooser opens; "" for the working directory
};

// The file name chosen (the platform's bytes of the path), or "" when the
// chooser was cancelled. The name is taken as typed: no extension is added.
std::string ChooseSaveFile(QWidget* parent, const SaveFileRequest& request);

struct OpenFileRequest {
  std::string title;      // the caption; "" for the dialog's own
  // Pairs of description and patterns, each ended by "|", the patterns of
  // one pair separated by ";": "ログ(*.TXT)|*.txt;*.log|すべて (*.*)|*.*|".
  // The descriptions are shown as they stand; the patterns match without
  // regard to case, and "*.*" matches every file.
  std::string filter;
  std::string directory;  // where the chooser opens; "" for the working directory
  std::string file_name;  // the name preset in the chooser
};

// The existing file chosen (the platform's bytes of the path), or "" when
// the chooser was cancelled.
std::string ChooseOpenFile(QWidget* parent, const OpenFileRequest& request);

// Whether `name` is shown under the pattern list `patterns` ("*.txt;*.log")
// of an open chooser's filter: case does not count, "*.*" is every file.
bool OpenFilterMatches(const std::string& patterns, const std::string& name);

struct FontChoice {
  QFont font;                   // face, size in points, bold, italic
  std::optional<QColor> color;  // a list's text colour; none for a tree or a text box
};

// `font` with the face the font system draws it with: the substitute when
// its own face is not installed.
QFont DrawnFont(const QFont& font);

// Opens the font chooser preset with `preset`; with a colour, it offers the
// text colours as well. nullopt when it was cancelled.
std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& preset);

class ChooserRecorder {
 public:
  ChooserRecorder();
  ~ChooserRecorder();
  ChooserRecorder(const ChooserRecorder&) = delete;
  ChooserRecorder& operator=(const ChooserRecorder&) = delete;

  void AnswerOpenFile(std::string path) { open_answers_.push_back(std::move(path)); }
  void AnswerSaveFile(std::string path) { save_answers_.push_back(std::move(path)); }
  void AnswerFont(std::optional<FontChoice> choice) { font_answers_.push_back(std::move(choice)); }
  const std::vector<OpenFileRequest>& open_requests() const { return open_requests_; }
  const std::vector<SaveFileRequest>& save_requests() const { return save_requests_; }
  const std::vector<FontChoice>& font_requests() const { return font_requests_; }  // the presets

 private:
  friend std::string ChooseOpenFile(QWidget*, const OpenFileRequest&);
  friend std::string ChooseSaveFile(QWidget*, const SaveFileRequest&);
  friend std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice&);

  ChooserRecorder* previous_;
  std::deque<std::string> open_answers_;
  std::deque<std::string> save_answers_;
  std::deque<std::optional<FontChoice>> font_answers_;
  std::vector<OpenFileRequest> open_requests_;
  std::vector<SaveFileRequest> save_requests_;
  std::vector<FontChoice> font_requests_;
};

}  // namespace vu::ui
