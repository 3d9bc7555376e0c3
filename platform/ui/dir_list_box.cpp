/*
 * Shows the open directory as an indented list and moves through the tree by rebuilding it.
 * Double-click, Enter and callers all end in setPath, which resolves the path, checks it, stores
 * it in path_ and calls Fill. Each row carries its full path as bytes, so the indented label is
 * never parsed back. While the box is hidden, Fill only sets stale_, and showEvent does the work
 * later.
 */
#include "platform/ui/dir_list_box.h"

#include <QKeyEvent>

#include <algorithm>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/path.h"

namespace vu::ui {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

std::string ResolvePath(const std::string& base, const std::string& path) {
  std::string joined = (!path.empty() && path[0] == '/') ? path : WithSeparator(base) + path;
  std::vector<std::string> parts;
  size_t i = 0;
  // The bound is <= so that the last part is also taken; i then becomes size + 1 and ends the
  // loop. "/a/b" with "../c" gives a, b, then b is dropped and c added: "/a/c". A ".." at the root
  // is ignored.
  while (i <= joined.size()) {
    size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { openHighlighted(); });
  Fill();
}

bool DirListBox::setPath(const std::string& path) {
  std::string resolved = ResolvePath(path_, path);
  // Checked before path_ is touched, so a failed call leaves path and rows as they were.
  if (!fs::IsDirectory(resolved)) return false;
  bool changed = resolved != path_;
  path_ = resolved;
  Fill();
  if (changed) emit pathChanged(path_);
  return true;
}

std::string DirListBox::highlightedPath() const {
  // Rows of a stale box may belong to an earlier path, so path_ answers instead.
  QListWidgetItem* it = stale_ ? nullptr : currentItem();
  return it ? it->data(kPathRole).toByteArray().toStdString() : path_;
}

void DirListBox::openHighlighted() { setPath(highlightedPath()); }

void DirListBox::refresh() { Fill(); }

void DirListBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    openHighlighted();
    return;
  }
  QListWidget::keyPressEvent(e);
}

void DirListBox::showEvent(QShowEvent* e) {
  if (stale_) Fill();
  QListWidget::showEvent(e);
}

void DirListBox::Fill() {
  // A box nobody sees (the file manager's) is filled when it is shown:
  // listing a large directory twice for nothing would slow every change.
  if (!isVisible()) {
    stale_ = true;
    return;
  }
  stale_ = false;
  clear();
  // The open path, one row per level.
  std::vector<std::string> levels{"/"};
  // Cuts path_ before each later slash and at its end: "/usr/lib" adds "/usr" and "/usr/lib" after
  // "/". For "/" alone, i > 1 fails and no second root row appears.
  for (size_t i = 1; i <= path_.size(); ++i) {
    if (i == path_.size() || path_[i] == '/') {
      if (i > 1) levels.push_back(path_.substr(0, i));
    }
  }
  int depth = 0;
  for (const auto& level : levels) {
    std::string name = level == "/" ? "/" : BaseName(level);
    auto* it = new QListWidgetItem(QString(depth * 2, ' ') + QString::fromUtf8(name), this);
    it->setData(kPathRole, QByteArray::fromStdString(level));
    ++depth;
  }
  // Taken before the subdirectories are appended, while the last row is still the open directory.
  int open_row = count() - 1;
  std::vector<fs::DirEntry> entries;
  fs::ListDirectory(path_, entries);
  std::vector<std::string> subdirs;
  for (auto& e : entries) {
    if (e.attributes & fs::kDirectory) subdirs.push_back(std::move(e.name));
  }
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& name : subdirs) {
    auto* it = new QListWidgetItem(QString(depth * 2, ' ') + QString::fromUtf8(name), this);
    it->setData(kPathRole, QByteArray::fromStdString(JoinPath(path_, name)));
  }
  setCurrentRow(open_row);
}

}  // namespace vu::ui
