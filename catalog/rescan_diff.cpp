#include "catalog/rescan_diff.h"

#include <algorithm>
#include <unordered_map>

#include "catalog/disk_layout.h"
#include "platform/text/cp932.h"

namespace vu::catalog {
namespace {

// A name as a 150-byte record field gives it back.
std::string StoredForm(const std::string& name) {
  if (FieldKeeps(name, kNameField)) return name;
  const std::string bytes = text::Cp932FromUtf8(name);
  const std::string_view kept = text::Cp932Prefix(bytes, kNameField);
  std::string out = text::Utf8FromCp932(kept);
  // After a cut the field's padding is not part of the name.
  if (kept.size() < bytes.size()) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

// The folders of a disk: each one's names from the root down, shown and
// compared.
struct Folders {
  std::vector<std::vector<std::string>> parts;  // as shown
  std::vector<std::string> keys;                // compared: names joined by NUL
};

Folders FoldersOf(const WideDisk& w, bool stored_form) {
  Folders f;
  f.parts.resize(w.dirs.size());
  f.keys.resize(w.dirs.size());
  for (std::size_t n = 1; n < w.dirs.size(); ++n) {
    const auto parent = static_cast<std::size_t>(w.dirs[n].Parent);
    const std::string& name = w.dirs[n].Name;
    f.parts[n] = f.parts[parent];
    f.parts[n].push_back(name);
    f.keys[n] = f.keys[parent];
    f.keys[n] += '\0';
    f.keys[n] += stored_form ? StoredForm(name) : name;
  }
  return f;
}

std::string PathText(const std::vector<std::string>& parts, bool folder) {
  std::string out = "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += parts[i];
    if (folder || i + 1 < parts.size()) out += '\\';
  }
  return out;
}

struct Pending {
  std::vector<std::string> order;  // the path's names, for the sort
  RescanChange change;
};

struct Group {
  std::vector<int> old_files, new_files;  // indexes into the disks' files
};

bool Differs(const FileRecord& a, const FileRecord& b) { return a.Size != b.Size || a.Date != b.Date; }

}  // namespace

std::string RescanSummary(const RescanDiff& d) {
  return "追加 " + std::to_string(d.added) + "、削除 " + std::to_string(d.removed) + "、変更 " +
         std::to_string(d.changed) + "、タイトル引き継ぎ " + std::to_string(d.carried) + "、失われるタイトル " +
         std::to_string(d.lost);
}

std::string RescanLine(const RescanChange& c, bool keep_lost) {
  const char* mark = "+";
  switch (c.kind) {
    case RescanChange::Kind::Added: mark = "+"; break;
    case RescanChange::Kind::Removed: mark = "-"; break;
    case RescanChange::Kind::Changed: mark = "~"; break;
    case RescanChange::Kind::Lost: mark = keep_lost ? "=" : "!"; break;
  }
  return std::string(mark) + " " + c.path;
}

RescanComparison CompareDisks(const WideDisk& old_disk, bool old_wide, const WideDisk& new_disk) {
  RescanComparison out;
  out.carried = new_disk;
  const Folders old_dirs = FoldersOf(old_disk, false);
  const Folders new_dirs = FoldersOf(new_disk, !old_wide);
  std::vector<Pending> pending;
  auto add = [&](RescanChange::Kind kind, const std::vector<std::string>& folder_parts, const std::string* name) {
    Pending p;
    p.order = folder_parts;
    if (name) p.order.push_back(*name);
    p.change.kind = kind;
    p.change.folder = name == nullptr;
    p.change.path = PathText(p.order, name == nullptr);
    pending.push_back(std::move(p));
  };

  // Folders by their keys, the root (key "") on both sides.
  std::unordered_map<std::string, int> old_folder_of, new_folder_of;
  for (std::size_t n = 0; n < old_dirs.keys.size(); ++n) old_folder_of.emplace(old_dirs.keys[n], static_cast<int>(n));
  for (std::size_t n = 0; n < new_dirs.keys.size(); ++n) new_folder_of.emplace(new_dirs.keys[n], static_cast<int>(n));
  for (std::size_t n = 1; n < new_dirs.keys.size(); ++n) {
    if (!old_folder_of.count(new_dirs.keys[n]) && new_folder_of[new_dirs.keys[n]] == static_cast<int>(n)) {
      add(RescanChange::Kind::Added, new_dirs.parts[n], nullptr);
    }
  }
  for (std::size_t n = 1; n < old_dirs.keys.size(); ++n) {
    if (!new_folder_of.count(old_dirs.keys[n]) && old_folder_of[old_dirs.keys[n]] == static_cast<int>(n)) {
      add(RescanChange::Kind::Removed, old_dirs.parts[n], nullptr);
    }
  }

  // Records by folder key and name, in the order of first appearance.
  std::unordered_map<std::string, std::size_t> group_of;
  std::vector<Group> groups;
  auto group = [&](std::string key) -> Group& {
    auto [it, fresh] = group_of.emplace(std::move(key), groups.size());
    if (fresh) groups.emplace_back();
    return groups[it->second];
  };
  for (std::size_t i = 0; i < old_disk.files.size(); ++i) {
    const FileRecord& r = old_disk.files[i];
    group(old_dirs.keys[static_cast<std::size_t>(r.DirNo)] + '\x01' + r.Name).old_files.push_back(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < new_disk.files.size(); ++i) {
    const FileRecord& r = new_disk.files[i];
    const std::string name = old_wide ? r.Name : StoredForm(r.Name);
    group(new_dirs.keys[static_cast<std::size_t>(r.DirNo)] + '\x01' + name).new_files.push_back(static_cast<int>(i));
  }

  auto old_change = [&](RescanChange::Kind kind, int i) {
    const FileRecord& r = old_disk.files[static_cast<std::size_t>(i)];
    add(kind, old_dirs.parts[static_cast<std::size_t>(r.DirNo)], &r.Name);
  };
  auto new_change = [&](RescanChange::Kind kind, int i) {
    const FileRecord& r = new_disk.files[static_cast<std::size_t>(i)];
    add(kind, new_dirs.parts[static_cast<std::size_t>(r.DirNo)], &r.Name);
  };
  auto lose = [&](int i) {
    old_change(RescanChange::Kind::Lost, i);
    out.lost_records.push_back(i + 1);
  };
  for (const Group& g : groups) {
    const auto title_of = [&](int i) -> const std::string& { return old_disk.files[static_cast<std::size_t>(i)].Title; };
    if (g.old_files.empty()) {
      for (int j : g.new_files) new_change(RescanChange::Kind::Added, j);
      continue;
    }
    if (g.new_files.empty()) {
      for (int i : g.old_files) {
        if (title_of(i).empty()) {
          old_change(RescanChange::Kind::Removed, i);
        } else {
          lose(i);
        }
      }
      continue;
    }
    const std::string& first_title = title_of(g.old_files.front());
    const bool one_title =
        std::all_of(g.old_files.begin(), g.old_files.end(), [&](int i) { return title_of(i) == first_title; });
    // The old records that pair with new ones, in order: all of them when
    // they agree on a title (every new one takes it), else the untitled ones.
    std::vector<int> pairing;
    if (one_title) {
      pairing = g.old_files;
      if (!first_title.empty()) {
        for (int j : g.new_files) {
          FileRecord& r = out.carried.files[static_cast<std::size_t>(j)];
          r = MakeFileRecord(std::move(r.Name), std::move(r.Date), r.DirNo, r.Size, first_title);
          ++out.diff.carried;
        }
      }
    } else {
      for (int i : g.old_files) {
        if (title_of(i).empty()) {
          pairing.push_back(i);
        } else {
          lose(i);
        }
      }
    }
    for (std::size_t k = 0; k < std::max(pairing.size(), g.new_files.size()); ++k) {
      if (k >= g.new_files.size()) {
        old_change(RescanChange::Kind::Removed, pairing[k]);
      } else if (k >= pairing.size()) {
        new_change(RescanChange::Kind::Added, g.new_files[k]);
      } else if (Differs(old_disk.files[static_cast<std::size_t>(pairing[k])],
                         new_disk.files[static_cast<std::size_t>(g.new_files[k])])) {
        new_change(RescanChange::Kind::Changed, g.new_files[k]);
      }
    }
  }

  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.order < b.order; });
  for (Pending& p : pending) {
    switch (p.change.kind) {
      case RescanChange::Kind::Added: ++out.diff.added; break;
      case RescanChange::Kind::Removed: ++out.diff.removed; break;
      case RescanChange::Kind::Changed: ++out.diff.changed; break;
      case RescanChange::Kind::Lost:
        ++out.diff.removed;
        ++out.diff.lost;
        break;
    }
    out.diff.changes.push_back(std::move(p.change));
  }
  std::sort(out.lost_records.begin(), out.lost_records.end());
  return out;
}

WideDisk KeepLostRecords(const RescanComparison& c, const WideDisk& old_disk, bool old_wide) {
  WideDisk w = c.carried;
  if (c.lost_records.empty()) return w;
  const Folders old_dirs = FoldersOf(old_disk, false);
  Folders new_dirs = FoldersOf(w, !old_wide);
  std::unordered_map<std::string, int> folder_of;
  for (std::size_t n = 0; n < new_dirs.keys.size(); ++n) folder_of.emplace(new_dirs.keys[n], static_cast<int>(n));

  std::vector<std::vector<FileRecord>> files(w.dirs.size());
  for (FileRecord& r : w.files) files[static_cast<std::size_t>(r.DirNo)].push_back(std::move(r));
  // The new folder of an old one, made with the folders above it as needed.
  auto folder = [&](int old_dir) {
    std::vector<int> chain;
    for (int d = old_dir; d != 0; d = old_disk.dirs[static_cast<std::size_t>(d)].Parent) chain.push_back(d);
    int at = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const std::string& key = old_dirs.keys[static_cast<std::size_t>(*it)];
      auto found = folder_of.find(key);
      if (found != folder_of.end()) {
        at = found->second;
        continue;
      }
      w.dirs.push_back(MakeDirRecord(old_disk.dirs[static_cast<std::size_t>(*it)].Name, 0, at));
      files.emplace_back();
      at = static_cast<int>(w.dirs.size()) - 1;
      folder_of.emplace(key, at);
    }
    return at;
  };
  for (int n : c.lost_records) {
    FileRecord r = old_disk.files[static_cast<std::size_t>(n) - 1];
    const int dir = folder(r.DirNo);
    r.DirNo = dir;
    files[static_cast<std::size_t>(dir)].push_back(std::move(r));
  }
  w.files.clear();
  for (std::size_t d = 0; d < files.size(); ++d) {
    for (FileRecord& r : files[d]) w.files.push_back(std::move(r));
    w.dirs[d].LastFile = static_cast<int>(w.files.size());
  }
  return w;
}

}  // namespace vu::catalog
