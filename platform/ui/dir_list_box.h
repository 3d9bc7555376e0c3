// The directory box: the open path from the root down, one row per level,
// then the subdirectories of the open directory. Arrow keys move the
// highlight without opening; Enter or a double-click opens the highlighted
// row (pathChanged). Paths are the platform's byte strings.
#pragma once

#include <QListWidget>
#include <string>

namespace vu::ui {

class DirListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit DirListBox(QWidget* parent = nullptr);

  const std::string& path() const { return path_; }

  // Opens `path`, which may be relative to the open directory ("..", "sub").
  // Emits pathChanged when the resolved path differs. False when it is not a
  // readable directory; nothing changes then.
  bool setPath(const std::string& path);

  // The path of the highlighted row, or the open path when none is.
  std::string highlightedPath() const;

  // Opens the highlighted row.
  void openHighlighted();

  // Reads the open directory again.
  void refresh();

 signals:
  void pathChanged(const std::string& path);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Fill();
  std::string path_ = "/";
  bool stale_ = true;
};

// Resolves `path` against `base`: absolute paths stay, "." and ".." are
// folded, the result has no trailing separator except the root.
std::string ResolvePath(const std::string& base, const std::string& path);

}  // namespace vu::ui
