// Drive letters over mount points.
//
// C: is "/"; further real file systems (block devices and network shares, not
// proc, sysfs, tmpfs, cgroup and the like) take D:, E:, ... in mount-point
// order; a floppy device takes A:. The settings section "Drives" (letter =
// root path, for example "D" = "/media/cdrom") pins or adds letters; tests
// bind letters to temporary folders this way. Each drive keeps a current
// directory in memory, first its root.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vu::drives {

struct Drive {
  char letter = 'C';     // upper case
  std::string root;      // mount point or bound folder, no trailing "/" except "/"
  std::string label;     // file-system label, empty when unknown
};

struct DiskSpace {
  std::uint64_t capacity = 0;
  std::uint64_t free = 0;
};

// One mounted file system as read from /proc/self/mountinfo.
struct Mount {
  std::string device;
  std::string mount_point;
  std::string fs_type;
  std::string fs_root = "/";  // the part of the file system mounted there (a bind mount's folder)
};

// The mounts of this machine, in mountinfo order.
std::vector<Mount> ReadMounts();

// The lines of a mountinfo text ("\040" and the like decoded); lines that
// cannot be read are left out.
std::vector<Mount> ParseMountInfo(std::string_view text);

// The label of a block device from the links in `by_label_dir` ("\x20" in a
// link name is a blank), or "" when none leads to it.
std::string LabelOf(const std::string& device,
                    const std::string& by_label_dir = "/dev/disk/by-label");

// True for a file system that gets a drive letter (not proc, sysfs, tmpfs...).
bool IsRealFileSystem(const Mount& m);

class DriveTable {
 public:
  // Builds the table from the mounts and the "Drives" entries (letter, root).
  DriveTable(const std::vector<Mount>& mounts,
             const std::vector<std::pair<std::string, std::string>>& pinned);

  // The table of this machine: ReadMounts() and the "Drives" settings section.
  static DriveTable FromSystem();

  // The process-wide table used by the windows; Reload() rebuilds it.
  static DriveTable& Instance();
  static void Reload();

  const std::vector<Drive>& drives() const { return drives_; }  // by letter
  std::optional<Drive> Find(char letter) const;                 // any case

  // The drive whose root is the longest prefix of `path` (component-wise).
  std::optional<Drive> DriveOf(const std::string& path) const;

  // "d: [LABEL]", the label or else the mount point in the brackets.
  static std::string DisplayName(const Drive& d);

  // The drive's current directory: first its root; afterwards the last
  // directory set for it. A letter without a drive gives "".
  std::string CurrentDir(char letter) const;
  void SetCurrentDir(const std::string& dir);  // for the drive of `dir`

  // A drive is ready when its root exists and can be read.
  bool IsReady(char letter) const;

  // statvfs of the root; nullopt when it fails.
  std::optional<DiskSpace> Space(char letter) const;

 private:
  std::vector<Drive> drives_;
  std::map<char, std::string> current_;
  std::string from_mounts_;  // letters that came from mounts, not from "Drives"

};

}  // namespace vu::drives
