/*
 * Lists the files of one directory whose names match at least one pattern, sorted by their bytes.
 * Every setter stores its value and calls refresh, which rebuilds all rows from path_, pattern_
 * and executables_, so each call reads the directory again. Rows keep the raw name beside the
 * shown text, and fileName returns that one.
 */
#include "platform/ui/file_list_box.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

#include "platform/fs/fs.h"
#include "platform/fs/path.h"
#include "platform/text/like.h"
#include "platform/text/upper.h"

namespace vu::ui {

namespace {

constexpr int kNameRole = Qt::UserRole;

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

void FileListBox::setPath(const std::string& dir) {
  path_ = dir;
  refresh();
}

void FileListBox::setPattern(const std::string& pattern) {
  pattern_ = pattern.empty() ? "*" : pattern;
  refresh();
}

std::string FileListBox::fileName(int row) const {
  // A row out of range has no item and gives an empty name.
  QListWidgetItem* it = item(row);
  return it ? it->data(kNameRole).toByteArray().toStdString() : std::string();
}

void FileListBox::setIncludeExecutables(bool on) {
  executables_ = on;
  refresh();
}

void FileListBox::refresh() {
  clear();
  std::vector<LikePattern> patterns;
  size_t i = 0;
  std::string upper = text::ToUpper(pattern_);
  // "*.LZH;*.TXT" is cut at 5 and at its end, 11; i = 12 then stops the loop. A piece that does
  // not compile is left out. Patterns and names are both upper-cased, which makes the match ignore
  // case.
  while (i <= upper.size()) {
    size_t j = upper.find(';', i);
    if (j == std::string::npos) j = upper.size();
    if (auto p = LikePattern::Compile(upper.substr(i, j - i))) patterns.push_back(std::move(*p));
    i = j + 1;
  }
  std::vector<fs::DirEntry> entries;
  fs::ListDirectory(path_, entries);
  std::vector<std::string> names;
  for (auto& e : entries) {
    if (e.attributes & fs::kDirectory) continue;
    std::string key = text::ToUpper(e.name);
    bool ok = std::any_of(patterns.begin(), patterns.end(), [&](const LikePattern& p) { return p.Matches(key); });
    // Asked only for names no pattern took, which saves a system call for the others.
    if (!ok && executables_) ok = access(JoinPath(path_, e.name).c_str(), X_OK) == 0;
    if (ok) names.push_back(std::move(e.name));
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    auto* it = new QListWidgetItem(QString::fromUtf8(n), this);
    it->setData(kNameRole, QByteArray::fromStdString(n));
  }
}

}  // namespace vu::ui
