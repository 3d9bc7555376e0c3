/*
 * Matches the records of two disks by folder and name, and turns the matches into changes, carried
 * titles and lost records. CompareDisks gives folders numbers shared by both sides, groups the
 * file records by that number and name, and settles each group on its own; sorting and counting
 * come last. KeepLostRecords takes that result later and must get the same old disk and the same
 * `old_wide`, since it looks folders up by keys built the same way. Both rely on a parent standing
 * before its children in `dirs`, with the root at index 0.
 */
#include "catalog/rescan_diff.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>

#include "catalog/disk_layout.h"
#include "platform/text/cp932.h"

namespace vu::catalog {
namespace {

// A name as a 150-byte record field gives it back.
std::string StoredForm(const std::string& name) {
  if (FieldKeeps(name, kNameField)) return name;
  const std::string bytes = text::Cp932FromUtf8(name);
  // A 160-byte name is compared by no more than its first 150 bytes, so two long names that differ
  // only after the cut share one key and are handled as duplicates.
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
  // The root keeps empty parts and the key "". Each later folder extends its parent's entry, which
  // is already filled in because the parent's index is lower.
  for (std::size_t n = 1; n < w.dirs.size(); ++n) {
    const auto parent = static_cast<std::size_t>(w.dirs[n].Parent);
    const std::string& name = w.dirs[n].Name;
    f.parts[n] = f.parts[parent];
    f.parts[n].push_back(name);
    f.keys[n] = f.keys[parent];
    // The separator keeps "A" holding "BC" apart from "AB" holding "C", which would otherwise join
    // to the same text.
    f.keys[n] += '\0';
    // Just the key takes the stored form; `parts` keeps the full name, so the user sees the name
    // as scanned.
    f.keys[n] += stored_form ? StoredForm(name) : name;
  }
  return f;
}

// {"DOS", "README.TXT"} as a file gives "\DOS\README.TXT", and {"DOS"} as a folder gives "\DOS\".
std::string PathText(const std::vector<std::string>& parts, bool folder) {
  std::string out = "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += parts[i];
    if (folder || i + 1 < parts.size()) out += '\\';
  }
  return out;
}

struct Pending {
  // Compared name by name, so what lies in "A" sorts before the folder "A B". As joined text the
  // blank would sort before the backslash and split them.
  std::vector<std::string> order;  // the path's names, for the sort
  RescanChange change;
};

// A record's key: the number of its folder's key and its name.
struct RecordKey {
  int folder;
  // A view, not a copy: it points into the old disk's names, the new disk's or `stored`, and these
  // must stay unmoved while the map is in use.
  std::string_view name;
  bool operator==(const RecordKey&) const = default;
};
struct RecordKeyHash {
  std::size_t operator()(const RecordKey& k) const {
    return std::hash<std::string_view>()(k.name) ^ (static_cast<std::size_t>(k.folder) * 0x9E3779B97F4A7C15ull);
  }
};

struct Group {
  std::span<const int> old_files, new_files;  // indexes into the disks' files, in order
};

// The records of each group, laid out one group after another.
class Groups {
 public:
  Groups(std::size_t count, const std::vector<int>& old_group, const std::vector<int>& new_group)
      : old_(Place(count, old_group, old_at_)), new_(Place(count, new_group, new_at_)) {}
  std::size_t size() const { return old_at_.size() - 1; }
  Group operator[](std::size_t g) const {
    return {std::span<const int>(old_).subspan(old_at_[g], old_at_[g + 1] - old_at_[g]),
            std::span<const int>(new_).subspan(new_at_[g], new_at_[g + 1] - new_at_[g])};
  }

 private:
  // A counting sort that leaves the start of each group in `at`. For count 2 and group_of {1, 0,
  // 1}, `at` becomes {0, 1, 3} and the result {1, 0, 2}: group 0 holds record 1, group 1 holds
  // records 0 and 2. Indexes rise within a group, and the pairing in CompareDisks depends on that.
  static std::vector<int> Place(std::size_t count, const std::vector<int>& group_of, std::vector<std::size_t>& at) {
    at.assign(count + 1, 0);
    for (int g : group_of) ++at[static_cast<std::size_t>(g) + 1];
    for (std::size_t g = 0; g < count; ++g) at[g + 1] += at[g];
    std::vector<int> out(group_of.size());
    std::vector<std::size_t> next(at.begin(), at.end() - 1);
    for (std::size_t i = 0; i < group_of.size(); ++i) out[next[static_cast<std::size_t>(group_of[i])]++] = static_cast<int>(i);
    return out;
  }

  // Must be declared before old_ and new_: the constructor lets Place fill these while it
  // initialises those two.
  std::vector<std::size_t> old_at_, new_at_;
  std::vector<int> old_, new_;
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

RescanComparison CompareDisks(const WideDisk& old_disk, bool old_wide, WideDisk scanned) {
  RescanComparison out;
  out.carried = std::move(scanned);
  const Folders old_dirs = FoldersOf(old_disk, false);
  // Old names come from the record files and are already in stored form, so only the new side is
  // converted, and on a wide disk neither is.
  const Folders new_dirs = FoldersOf(out.carried, !old_wide);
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
  // emplace keeps the first index for a repeated key, so duplicates all resolve to one folder.
  for (std::size_t n = 0; n < old_dirs.keys.size(); ++n) old_folder_of.emplace(old_dirs.keys[n], static_cast<int>(n));
  for (std::size_t n = 0; n < new_dirs.keys.size(); ++n) new_folder_of.emplace(new_dirs.keys[n], static_cast<int>(n));
  for (std::size_t n = 1; n < new_dirs.keys.size(); ++n) {
    // The second test reports a key once, at its first folder, even when several new names are cut
    // to the same stored form.
    if (!old_folder_of.count(new_dirs.keys[n]) && new_folder_of[new_dirs.keys[n]] == static_cast<int>(n)) {
      add(RescanChange::Kind::Added, new_dirs.parts[n], nullptr);
    }
  }
  for (std::size_t n = 1; n < old_dirs.keys.size(); ++n) {
    if (!new_folder_of.count(old_dirs.keys[n]) && old_folder_of[old_dirs.keys[n]] == static_cast<int>(n)) {
      add(RescanChange::Kind::Removed, old_dirs.parts[n], nullptr);
    }
  }
  // One number for a folder key on either side, so a record's key is that
  // number and its name.
  std::vector<int> old_folder(old_dirs.keys.size()), new_folder(new_dirs.keys.size());
  for (std::size_t n = 0; n < old_folder.size(); ++n) old_folder[n] = old_folder_of[old_dirs.keys[n]];
  const int first_new = static_cast<int>(old_folder.size());
  for (std::size_t n = 0; n < new_folder.size(); ++n) {
    auto it = old_folder_of.find(new_dirs.keys[n]);
    // Folders found only in the new scan are numbered after the old ones. With 3 old folders, new
    // folder 1 gets 3 + 1 = 4 and cannot meet an old number.
    new_folder[n] = it != old_folder_of.end() ? it->second : first_new + new_folder_of[new_dirs.keys[n]];
  }

  // Records by key, the groups numbered in the order of first appearance.
  const WideDisk& new_disk = out.carried;
  // The new names as a record field would keep them, on a disk that fits.
  std::vector<std::string> stored;
  if (!old_wide) {
    stored.reserve(new_disk.files.size());
    for (const FileRecord& r : new_disk.files) stored.push_back(StoredForm(r.Name));
  }
  auto new_name = [&](std::size_t i) -> std::string_view { return old_wide ? new_disk.files[i].Name : stored[i]; };
  std::unordered_map<RecordKey, int, RecordKeyHash> group_of;
  group_of.reserve(old_disk.files.size() + new_disk.files.size());
  auto group = [&](int folder, std::string_view name) {
    // The size is taken before the insertion, so a new key gets the next free number and a known
    // key keeps its own. The numbers have no gaps, as Groups needs.
    return group_of.emplace(RecordKey{folder, name}, static_cast<int>(group_of.size())).first->second;
  };
  std::vector<int> old_group(old_disk.files.size()), new_group(new_disk.files.size());
  for (std::size_t i = 0; i < old_disk.files.size(); ++i) {
    const FileRecord& r = old_disk.files[i];
    old_group[i] = group(old_folder[static_cast<std::size_t>(r.DirNo)], r.Name);
  }
  for (std::size_t i = 0; i < new_disk.files.size(); ++i) {
    new_group[i] = group(new_folder[static_cast<std::size_t>(new_disk.files[i].DirNo)], new_name(i));
  }
  const Groups groups(group_of.size(), old_group, new_group);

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
    // Record numbers count from 1 while indexes count from 0; KeepLostRecords takes the 1 off
    // again.
    out.lost_records.push_back(i + 1);
  };
  for (std::size_t n = 0; n < groups.size(); ++n) {
    const Group g = groups[n];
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
    // A group with no titles at all also passes, with an empty first_title: its records pair up
    // and nothing is carried.
    const bool one_title =
        std::all_of(g.old_files.begin(), g.old_files.end(), [&](int i) { return title_of(i) == first_title; });
    // The old records that pair with new ones, in order: all of them when
    // they agree on a title (every new one takes it), else the untitled ones.
    std::vector<int> pairing;
    if (one_title) {
      pairing.assign(g.old_files.begin(), g.old_files.end());
      if (!first_title.empty()) {
        // Each new record takes the title, whatever the counts. Two old records titled "X" and one
        // new give one carried title, and the spare old one is Removed, not Lost, because "X"
        // lives on.
        for (int j : g.new_files) {
          FileRecord& r = out.carried.files[static_cast<std::size_t>(j)];
          r.Title = first_title;
          r.TitleLen = static_cast<int>(text::Cp932CharCount(first_title));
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
    // Pairs by position and reports what is left over. With pairing {4, 7} and new files {2}, old
    // 4 is compared with new 2 and old 7 is Removed. A pair equal in size and date adds no line.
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

  // Stable, so on equal paths a folder's change stays ahead of a file's: the folders were added
  // first.
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.order < b.order; });
  for (Pending& p : pending) {
    switch (p.change.kind) {
      case RescanChange::Kind::Added: ++out.diff.added; break;
      case RescanChange::Kind::Removed: ++out.diff.removed; break;
      case RescanChange::Kind::Changed: ++out.diff.changed; break;
      // A lost record counts in both totals, as its file is gone as well as its title.
      case RescanChange::Kind::Lost:
        ++out.diff.removed;
        ++out.diff.lost;
        break;
    }
    out.diff.changes.push_back(std::move(p.change));
  }
  // Losses were gathered group by group; sorting puts them back in the old disk's order, in which
  // KeepLostRecords appends them.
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

  // One list per folder, parallel to w.dirs; whatever adds a folder must add a list too, or the
  // indexes part.
  std::vector<std::vector<FileRecord>> files(w.dirs.size());
  for (FileRecord& r : w.files) files[static_cast<std::size_t>(r.DirNo)].push_back(std::move(r));
  // The new folder of an old one, made with the folders above it as needed.
  auto folder = [&](int old_dir) {
    std::vector<int> chain;
    // Climbs from the folder to the root, so the chain runs deepest first and is walked backwards
    // below. A record in the root gives an empty chain and folder 0.
    for (int d = old_dir; d != 0; d = old_disk.dirs[static_cast<std::size_t>(d)].Parent) chain.push_back(d);
    int at = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const std::string& key = old_dirs.keys[static_cast<std::size_t>(*it)];
      auto found = folder_of.find(key);
      if (found != folder_of.end()) {
        at = found->second;
        continue;
      }
      // If the new disk lacks B of \A\B\C, A is found, B is made under it and C under B. Appending
      // keeps parents ahead of their children. LastFile is set for all folders at the end.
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
    // A running total that marks where each folder's files end: folders with 2, 0 and 3 files get
    // 2, 2 and 5. This holds only because the files were just laid out in folder order.
    w.dirs[d].LastFile = static_cast<int>(w.files.size());
  }
  return w;
}

}  // namespace vu::catalog
