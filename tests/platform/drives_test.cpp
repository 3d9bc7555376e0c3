/*
 * Checks how mounted file systems and pinned settings entries become a table of lettered drives,
 * and how that table answers questions about paths. Mount text is parsed into records, file
 * systems such as proc are left out, and the rest get letters around the pinned ones. Lookups then
 * give a drive's root, current directory, readiness and space. Tables built from literal mounts
 * keep the letters independent of the machine, while temporary folders serve as roots where the
 * disk is really looked at. The last test goes through the process-wide settings file and shared
 * table, where a changed file takes effect only after a reload.
 */
#include "platform/drives/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/settings/settings_store.h"

namespace vu::drives {
namespace {

namespace stdfs = std::filesystem;

// Each test gets a fresh temporary folder, removed afterwards, so roots can exist, be missing or
// be plain files as needed.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::temp_directory_path() / "vu-drives-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs the string's own
    // buffer.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // "ed" shares its first letter with "e" without lying inside it, which the prefix test relies
    // on.
    for (const char* sub : {"d", "e", "e/deep", "ed", "x"}) stdfs::create_directories(dir_ + "/" + sub);
  }
  void TearDown() override {
    std::error_code ec;
    // The error code overload doesn't throw on file system errors, so a failed clean-up can't
    // break the test run.
    stdfs::remove_all(dir_, ec);
  }
  std::string dir_;
};

// Joins the letters in table order, so comparing the result checks the order as well as the set.
std::string Letters(const DriveTable& t) {
  std::string out;
  for (const auto& d : t.drives()) out += d.letter;
  return out;
}

TEST(MountInfoTest, ParsesFieldsAndDecodesEscapes) {
  // The number of optional fields before the lone dash varies, none in the first line and two in
  // the second, so the type and device must be found from the dash. Escapes are octal: \040 is 32,
  // a space, and \134 is 92, a backslash.
  const std::string text =
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 28 8:17 / /media/u/My\\040Disk rw,nosuid shared:1 master:2 - vfat /dev/sdb1 rw\n"
      "broken line\n"
      "41 28 8:1 /sub\\134dir /srv/bound rw - ext4 /dev/sda1 rw\n";
  auto mounts = ParseMountInfo(text);
  // Four lines give three mounts: the broken one is skipped and doesn't end the parse.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mount_point, "/");
  EXPECT_EQ(mounts[0].fs_type, "ext4");
  EXPECT_EQ(mounts[1].mount_point, "/media/u/My Disk");
  EXPECT_EQ(mounts[1].device, "/dev/sdb1");
  EXPECT_EQ(mounts[1].fs_type, "vfat");
  EXPECT_EQ(mounts[2].fs_root, "/sub\\dir");
  EXPECT_FALSE(ReadMounts().empty());  // this machine has at least its root
}

TEST(MountInfoTest, OnlyRealFileSystemsGetLetters) {
  // A device path alone doesn't decide: the squashfs image sits on /dev/loop3 and still gets no
  // letter, while overlay has no device and does.
  const struct { Mount m; bool real; } table[] = {
      {{"overlay", "/", "overlay"}, true},
      {{"/dev/sda1", "/home", "ext4"}, true},
      {{"srv:/export", "/net", "nfs4"}, true},
      {{"//srv/share", "/smb", "cifs"}, true},
      {{"user@host:", "/remote", "fuse.sshfs"}, true},
      {{"proc", "/proc", "proc"}, false},
      {{"sysfs", "/sys", "sysfs"}, false},
      {{"tmpfs", "/run", "tmpfs"}, false},
      {{"devtmpfs", "/dev", "devtmpfs"}, false},
      {{"cgroup2", "/sys/fs/cgroup", "cgroup2"}, false},
      {{"/dev/loop3", "/snap/core/1", "squashfs"}, false},
  };
  for (const auto& c : table) EXPECT_EQ(IsRealFileSystem(c.m), c.real) << c.m.mount_point;
}

TEST(DriveTableTest, LettersFollowRootFloppyAndMountPointOrder) {
  std::vector<Mount> mounts = {
      {"/dev/sdc1", "/mnt/zeta", "ext4"},
      {"overlay", "/", "overlay"},
      {"proc", "/proc", "proc"},
      {"/dev/sdb1", "/mnt/alpha/", "vfat"},
      {"/dev/fd0", "/media/floppy", "vfat"},
      {"/dev/sdd1", "/mnt/alpha", "ext4"},  // mounted over the earlier one
  };
  DriveTable t(mounts, {});
  // The floppy takes A, B stays unused, and the root takes C. The others follow by mount point,
  // not by list order: alpha is D and zeta is E. The two alpha mounts share one letter once the
  // trailing slash is dropped.
  EXPECT_EQ(Letters(t), "ACDE");
  EXPECT_EQ(t.Find('a')->root, "/media/floppy");
  EXPECT_EQ(t.Find('C')->root, "/");
  EXPECT_EQ(t.Find('D')->root, "/mnt/alpha");
  EXPECT_EQ(t.Find('E')->root, "/mnt/zeta");
  EXPECT_FALSE(t.Find('F').has_value());
  // Without a label the root stands in the brackets; a label replaces it, as the next check shows.
  EXPECT_EQ(DriveTable::DisplayName(*t.Find('D')), "d: [/mnt/alpha]");
  EXPECT_EQ(DriveTable::DisplayName(Drive{'Q', "/x", "BACKUP"}), "q: [BACKUP]");
}

TEST_F(DrivesTest, PinnedEntriesAddAndOverrideLetters) {
  std::vector<Mount> mounts = {{"overlay", "/", "overlay"},
                               {"/dev/sdb1", dir_ + "/e", "ext4"},
                               {"/dev/sdc1", "/mnt/other", "ext4"}};
  DriveTable t(mounts, {{"d", dir_ + "/d/"},
                        {"E", dir_ + "/e"},    // the same root as a mount: not listed twice
                        {"D", "/ignored"},     // the first entry for a letter counts
                        {"ZZ", dir_},          // not a letter
                        {"G", "relative/path"}});
  // C is the root, and D and E are pinned. /dev/sdb1 already shows as E, so /mnt/other gets F, the
  // next free letter. The double letter and the relative path are dropped.
  EXPECT_EQ(Letters(t), "CDEF");
  EXPECT_EQ(t.Find('D')->root, dir_ + "/d");
  EXPECT_EQ(t.Find('E')->root, dir_ + "/e");
  EXPECT_EQ(t.Find('F')->root, "/mnt/other");

  DriveTable over(mounts, {{"C", dir_ + "/x"}});
  EXPECT_EQ(over.Find('C')->root, dir_ + "/x");
  EXPECT_EQ(over.Find('D')->root, "/");  // the root moves to the next free letter
}

TEST_F(DrivesTest, DriveOfTakesTheLongestWholeComponentPrefix) {
  // As plain text "/e/deeper" starts with "/e/deep" and "/ed" with "/e", but whole components
  // count: the first stays on D and the second falls back to the root drive C.
  DriveTable t({{"overlay", "/", "overlay"}},
               {{"D", dir_ + "/e"}, {"E", dir_ + "/e/deep"}});
  const struct { std::string path; char letter; } table[] = {
      {dir_ + "/e", 'D'},       {dir_ + "/e/file", 'D'}, {dir_ + "/e/deep/x", 'E'},
      {dir_ + "/e/deeper", 'D'}, {dir_ + "/ed", 'C'},     {"/", 'C'},
  };
  for (const auto& c : table) {
    auto d = t.DriveOf(c.path);
    ASSERT_TRUE(d.has_value()) << c.path;
    EXPECT_EQ(d->letter, c.letter) << c.path;
  }
  // With no drive at "/", a path outside the pinned folder belongs to no drive at all.
  EXPECT_FALSE(DriveTable({}, {{"D", dir_ + "/e"}}).DriveOf("/elsewhere").has_value());
}

TEST_F(DrivesTest, EachDriveKeepsItsOwnCurrentDirectory) {
  DriveTable t({{"overlay", "/", "overlay"}}, {{"D", dir_ + "/d"}, {"E", dir_ + "/e"}});
  // Until one is set, a drive's current directory is its root.
  EXPECT_EQ(t.CurrentDir('d'), dir_ + "/d");
  EXPECT_EQ(t.CurrentDir('Q'), "");
  // The drive is found from the path itself, and the trailing slash is dropped.
  t.SetCurrentDir(dir_ + "/e/deep/");
  t.SetCurrentDir("/usr");
  EXPECT_EQ(t.CurrentDir('E'), dir_ + "/e/deep");
  EXPECT_EQ(t.CurrentDir('C'), "/usr");
  EXPECT_EQ(t.CurrentDir('D'), dir_ + "/d");
}

TEST_F(DrivesTest, ReadinessAndSpace) {
  std::string gone = dir_ + "/gone";
  // The mount list is invented: nothing is really mounted on the "x" folder. With C, D, F and G
  // taken, it gets E.
  DriveTable t({{"overlay", "/", "overlay"}, {"/dev/sdz9", dir_ + "/x", "ext4"}},
               {{"D", dir_ + "/d"}, {"G", gone}, {"F", dir_ + "/file"}});
  std::ofstream(dir_ + "/file") << "x";
  EXPECT_TRUE(t.IsReady('D'));
  EXPECT_TRUE(t.IsReady('c'));
  EXPECT_FALSE(t.IsReady('G'));  // root missing
  EXPECT_FALSE(t.IsReady('F'));  // root is a file
  EXPECT_FALSE(t.IsReady('Q'));  // no such drive
  // A mount point that is no longer mounted is not ready although the folder is there.
  ASSERT_EQ(t.DriveOf(dir_ + "/x")->letter, 'E');
  // D is a plain folder too, yet it is ready: a pinned drive needs only its folder, while one from
  // the mount list must still be mounted.
  EXPECT_FALSE(t.IsReady('E'));

  auto space = t.Space('D');
  ASSERT_TRUE(space.has_value());
  EXPECT_GT(space->capacity, 0u);
  EXPECT_LE(space->free, space->capacity);
  EXPECT_FALSE(t.Space('G').has_value());
  EXPECT_FALSE(t.Space('Q').has_value());
}

TEST_F(DrivesTest, LabelsComeFromTheLabelLinks) {
  std::string by_label = dir_ + "/by-label";
  stdfs::create_directories(by_label);
  std::ofstream(dir_ + "/sdb1") << "";
  // The link name holds a literal backslash, "x20" and no blank; the label is that name with the
  // escape decoded, hex 20 being a space. The device is matched through the link's target.
  ASSERT_EQ(symlink((dir_ + "/sdb1").c_str(), (by_label + "/MY\\x20DISK").c_str()), 0);
  EXPECT_EQ(LabelOf(dir_ + "/sdb1", by_label), "MY DISK");
  EXPECT_EQ(LabelOf(dir_ + "/other", by_label), "");
  EXPECT_EQ(LabelOf("tmpfs", by_label), "");
}

TEST_F(DrivesTest, SystemTableTakesDrivesFromTheSettingsFile) {
  std::string ini = dir_ + "/settings.ini";
  std::ofstream(ini) << "[Drives]\nP=" << dir_ << "/d\n";
  // Must come before FromSystem, which takes its pinned drives from the store file in use.
  settings::UseStoreFile(ini);
  DriveTable t = DriveTable::FromSystem();
  ASSERT_TRUE(t.Find('P').has_value());
  EXPECT_EQ(t.Find('P')->root, dir_ + "/d");
  EXPECT_TRUE(t.IsReady('P'));
  ASSERT_TRUE(t.Find('C').has_value());
  EXPECT_EQ(t.Find('C')->root, "/");
  // The working directory is its drive's current directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(t.CurrentDir(t.DriveOf(cwd)->letter), cwd);

  DriveTable::Reload();
  DriveTable::Instance().SetCurrentDir(dir_ + "/d");
  DriveTable::Reload();
  // Current directories outlive a reload, although the table itself is built anew.
  EXPECT_EQ(DriveTable::Instance().CurrentDir('P'), dir_ + "/d");
  settings::UseStoreFile(dir_ + "/none.ini");
  // The store file named now doesn't exist, so the reload drops P and the shared table no longer
  // refers to the folder about to be removed.
  DriveTable::Reload();
  EXPECT_FALSE(DriveTable::Instance().Find('P').has_value());
}

}  // namespace
}  // namespace vu::drives
