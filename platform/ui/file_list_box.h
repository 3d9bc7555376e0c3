// The file box: the files (not directories) of one directory that match a
// pattern list such as "*.LZH;*.TXT", letters compared without case.
#pragma once

#include <QListWidget>
#include <string>

namespace vu::ui {

class FileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent = nullptr);

  void setPath(const std::string& dir);
  const std::string& path() const { return path_; }

  // Patterns separated by ";"; "*" by default.
  void setPattern(const std::string& pattern);
  const std::string& pattern() const { return pattern_; }

  // Also lists files the user may run (an execute bit), whatever their name.
  void setIncludeExecutables(bool on);

  void refresh();

  // The raw file name of a row.
  std::string fileName(int row) const;

 private:
  std::string path_ = "/";
  std::string pattern_ = "*";
  bool executables_ = false;
};

}  // namespace vu::ui
