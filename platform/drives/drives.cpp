/*
 * Turns the mount list and the pinned "Drives" entries into a sorted table of letters, roots and
 * labels. FromSystem reads and filters the mounts, and the constructor gives pinned letters first,
 * then fits the remaining mounts around them. Lookups by letter or path work on that snapshot,
 * while IsReady and Space ask the system afresh. One process-wide table lives in InstanceSlot;
 * Reload replaces it and carries over the current directories that still apply.
 */
#include "platform/drives/drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/settings/settings_store.h"

namespace vu::drives {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// "/media/cd/" -> "/media/cd"; "/" stays.
std::string StripSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// mountinfo writes blank, tab, newline and backslash as three octal digits.
std::string UnescapeOctal(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    if (s[i] == '\\' && i + 3 < s.size() && oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
      // For "\040" this gives 0*64 + 4*8 + 0 = 32, a blank. A backslash without three octal digits
      // after it is copied as it stands.
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

// udev writes characters of a label it cannot use in a name as "\xHH".
std::string UnescapeHex(std::string_view s) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 &&
        hex(s[i + 3]) >= 0) {
      // "\x20" gives 2*16 + 0 = 32, a blank; an incomplete escape stays literal text.
      out += static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3]));
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Follows every symbolic link; a path that does not resolve gives "", which callers treat as no
// device.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// Each real device of `by_label_dir` with its label.
std::vector<std::pair<std::string, std::string>> ReadLabels(const std::string& by_label_dir) {
  std::vector<std::pair<std::string, std::string>> out;
  DIR* d = opendir(by_label_dir.c_str());
  if (!d) return out;
  while (dirent* de = readdir(d)) {
    std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    std::string target = RealPath(by_label_dir + "/" + name);
    if (!target.empty()) out.emplace_back(target, UnescapeHex(name));
  }
  closedir(d);
  return out;
}

// Both sides are compared as resolved paths, so a device named through a symbolic link still finds
// its label. A network source such as "host:/share" does not start with "/" and has no label.
std::string LabelIn(const std::vector<std::pair<std::string, std::string>>& labels,
                    const std::string& device) {
  if (device.empty() || device[0] != '/') return "";
  std::string real = RealPath(device);
  if (real.empty()) return "";
  for (const auto& [dev, label] : labels)
    if (dev == real) return label;
  return "";
}

bool IsFloppy(const Mount& m) { return m.device.rfind("/dev/fd", 0) == 0; }

// The character after the root must be "/": with root "/media/cd" (9 characters), "/media/cd/a"
// matches, but "/media/cdrom" has "r" at index 9 and does not.
bool Under(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

std::vector<Mount> ParseMountInfo(std::string_view text) {
  std::vector<Mount> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t j = line.find(' ', i);
      if (j == std::string_view::npos) j = line.size();
      if (j > i) fields.push_back(line.substr(i, j - i));
      i = j;
    }
    // The number of optional fields varies, so type and source are found from the "-" separator.
    // Six fields must come before it and at least two after it, or the line is skipped.
    auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
        fields.end() - dash < 3)
      continue;
    Mount m;
    m.fs_root = UnescapeOctal(fields[3]);
    m.mount_point = UnescapeOctal(fields[4]);
    m.fs_type = UnescapeOctal(*(dash + 1));
    m.device = UnescapeOctal(*(dash + 2));
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<Mount> ReadMounts() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseMountInfo(ss.str());
}

// The order of the tests matters: network shares are accepted by type because their source is no
// /dev/ path, and squashfs is refused before its loop device could pass the last test.
bool IsRealFileSystem(const Mount& m) {
  if (m.mount_point == "/") return true;  // C:, whatever its type (overlay in a container)
  static const std::set<std::string> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
                                                "fuse.sshfs"};
  if (network.count(m.fs_type)) return true;
  // Read-only images that packaging systems mount by the dozen are not disks.
  if (m.fs_type == "squashfs") return false;
  return m.device.rfind("/dev/", 0) == 0;
}

std::string LabelOf(const std::string& device, const std::string& by_label_dir) {
  return LabelIn(ReadLabels(by_label_dir), device);
}

DriveTable::DriveTable(const std::vector<Mount>& mounts,
                       const std::vector<std::pair<std::string, std::string>>& pinned) {
  const auto labels = ReadLabels("/dev/disk/by-label");
  // Searches from the end, so the topmost mount on the root gives the label. A pinned folder that
  // is no mount point gets "".
  auto label_of_root = [&](const std::string& root) {
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
      if (StripSlashes(it->mount_point) == root) return LabelIn(labels, it->device);
    return std::string();
  };

  std::map<char, std::string> taken;  // letter -> root
  for (const auto& [key, value] : pinned) {
    if (key.size() != 1) continue;
    char letter = Upper(key[0]);
    if (letter < 'A' || letter > 'Z' || value.empty() || value[0] != '/') continue;
    taken.emplace(letter, StripSlashes(value));  // the first entry for a letter counts
  }
  std::set<std::string> pinned_roots;
  for (const auto& [letter, root] : taken) {
    pinned_roots.insert(root);
    drives_.push_back({letter, root, label_of_root(root)});
  }

  // The last mount on a mount point hides the ones below it.
  std::vector<Mount> real;
  for (const auto& m : mounts) {
    if (!IsRealFileSystem(m)) continue;
    Mount n = m;
    n.mount_point = StripSlashes(n.mount_point);
    // A root that is already pinned does not get a second letter.
    if (pinned_roots.count(n.mount_point)) continue;
    auto same = std::find_if(real.begin(), real.end(),
                             [&](const Mount& r) { return r.mount_point == n.mount_point; });
    // The later mount takes the place of the earlier one in the list, so each mount point gets one
    // letter.
    if (same != real.end())
      *same = n;
    else
      real.push_back(n);
  }
  // "/" comes first, then floppies in mount order, which the stable sort keeps, then the rest by
  // path. This order decides who gets the lower letter.
  std::stable_sort(real.begin(), real.end(), [](const Mount& a, const Mount& b) {
    auto rank = [](const Mount& m) { return m.mount_point == "/" ? 0 : IsFloppy(m) ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return rank(a) == 2 && a.mount_point < b.mount_point;
  });

  auto free_from = [&](char first) -> char {
    for (char c = first; c <= 'Z'; ++c)
      if (!taken.count(c)) return c;
    return 0;
  };
  // With D pinned and "/", a floppy, /mnt/a and /mnt/b mounted, the letters are C, A, E and F. If
  // C is pinned, "/" takes the first free letter from D on, as does a third floppy.
  for (const auto& m : real) {
    char letter = 0;
    if (m.mount_point == "/" && !taken.count('C')) letter = 'C';
    if (IsFloppy(m)) {
      if (!taken.count('A')) letter = 'A';
      else if (!taken.count('B')) letter = 'B';
    }
    if (!letter) letter = free_from('D');
    if (!letter) break;  // past Z
    taken.emplace(letter, m.mount_point);
    drives_.push_back({letter, m.mount_point, LabelIn(labels, m.device)});
    // IsReady uses this to tell mounted drives from pinned folders, which need not be mount
    // points.
    from_mounts_ += letter;
  }
  std::sort(drives_.begin(), drives_.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

DriveTable DriveTable::FromSystem() {
  std::vector<Mount> mounts;
  for (auto& m : ReadMounts()) {
    // Single files bound into place (a container's /etc/hosts) are no drives.
    struct stat st;
    // The stat is made only for a mount that shows part of a file system; one with fs_root "/"
    // passes unchecked.
    if (m.fs_root != "/" && (stat(m.mount_point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
      continue;
    mounts.push_back(std::move(m));
  }
  DriveTable table(mounts, vu::ReadSectionEntries("Drives").value_or(settings::Entries{}));
  char cwd[PATH_MAX];
  // The drive holding the working directory starts there; the others start at their root.
  if (getcwd(cwd, sizeof cwd)) table.SetCurrentDir(cwd);
  return table;
}

namespace {
std::optional<DriveTable>& InstanceSlot() {
  static std::optional<DriveTable> table;
  return table;
}
}  // namespace

DriveTable& DriveTable::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) slot.emplace(FromSystem());
  return *slot;
}

void DriveTable::Reload() {
  auto& slot = InstanceSlot();
  // Built completely before the old table goes, because the loop compares the two.
  DriveTable next = FromSystem();
  if (slot) {
    // Current directories survive where the drive still has the same root.
    for (const auto& [letter, dir] : slot->current_) {
      // The same letter may now stand for another root, and a directory of the old one would not
      // lie under it. A kept directory replaces the one FromSystem took from getcwd.
      auto before = slot->Find(letter);
      auto now = next.Find(letter);
      if (before && now && before->root == now->root) next.current_[letter] = dir;
    }
  }
  // This destroys the old table, so references obtained from drives() earlier must not be used
  // afterwards.
  slot.emplace(std::move(next));
}

std::optional<Drive> DriveTable::Find(char letter) const {
  letter = Upper(letter);
  for (const auto& d : drives_)
    if (d.letter == letter) return d;
  return std::nullopt;
}

// Roots can nest: "/media/cd/x" lies under both "/" and "/media/cd", and the longer root wins. A
// relative path belongs to no drive.
std::optional<Drive> DriveTable::DriveOf(const std::string& path) const {
  const Drive* best = nullptr;
  for (const auto& d : drives_)
    if (Under(path, d.root) && (!best || d.root.size() > best->root.size())) best = &d;
  if (!best) return std::nullopt;
  return *best;
}

std::string DriveTable::DisplayName(const Drive& d) {
  std::string out(1, Lower(d.letter));
  out += ": [";
  out += d.label.empty() ? d.root : d.label;
  out += ']';
  return out;
}

std::string DriveTable::CurrentDir(char letter) const {
  auto d = Find(letter);
  if (!d) return "";
  // Looks up d->letter, not the argument: the keys are upper case, and the caller may pass "d".
  auto it = current_.find(d->letter);
  return it == current_.end() ? d->root : it->second;
}

// The directory is not checked for existence, and a path under no drive is ignored. Trailing
// slashes go first so that "/media/cd/" matches the root "/media/cd".
void DriveTable::SetCurrentDir(const std::string& dir) {
  std::string path = StripSlashes(dir);
  if (auto d = DriveOf(path)) current_[d->letter] = path;
}

bool DriveTable::IsReady(char letter) const {
  auto d = Find(letter);
  if (!d) return false;
  struct stat st;
  if (stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Opening the folder also shows that it can be read, which stat alone does not.
  DIR* dir = opendir(d->root.c_str());
  if (!dir) return false;
  closedir(dir);
  // A drive that came from a mount is ready only while it is still mounted:
  // an emptied mount point would otherwise list the folder underneath.
  if (d->root != "/" && from_mounts_.find(d->letter) != std::string::npos) {
    bool mounted = false;
    // Reads the mounts again, since the table would not notice an unmount. Slashes are stripped
    // the same way as when the root was stored.
    for (const auto& m : ReadMounts()) mounted = mounted || StripSlashes(m.mount_point) == d->root;
    if (!mounted) return false;
  }
  return true;
}

std::optional<DiskSpace> DriveTable::Space(char letter) const {
  auto d = Find(letter);
  if (!d) return std::nullopt;
  struct statvfs sv;
  if (statvfs(d->root.c_str(), &sv) != 0) return std::nullopt;
  // Block counts are in units of f_frsize; f_bsize stands in when that is 0. 1000 blocks of 4096
  // bytes give 4096000. The counts are widened to 64 bits before multiplying, so large disks do
  // not overflow, and f_bavail leaves out blocks reserved for privileged users.
  std::uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  return DiskSpace{static_cast<std::uint64_t>(sv.f_blocks) * unit,
                   static_cast<std::uint64_t>(sv.f_bavail) * unit};
}

}  // namespace vu::drives
