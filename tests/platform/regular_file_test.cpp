// fs::OpenRegularFile over every kind of thing that can stand in a file's
// place, opened every way the catalog opens its files: a regular file (or
// a link to one, where links are followed) opens; anything else is refused
// at once with its kind, and nothing is made or truncated.
#include "platform/fs/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/catalog/not_a_file.h"

namespace vu::fs {
namespace {

namespace sfs = std::filesystem;
using catalog::fixture::NotAFile;

class RegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vu-regular-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { sfs::remove_all(dir_); }
  sfs::path dir_;
};

int ExpectedKind(NotAFile k, bool follow) {
  switch (k) {
    case NotAFile::Fifo: return kNotAFileFifo;
    case NotAFile::Socket: return kNotAFileSocket;
    case NotAFile::Folder: return kNotAFileFolder;
    case NotAFile::DanglingLink: return follow ? ENOENT : kNotAFileLink;
    case NotAFile::DeviceLink: return follow ? kNotAFileDevice : kNotAFileLink;
  }
  return 0;
}

TEST_F(RegularFile, RefusesWhatIsNotAFileAtOnceWhateverTheWayItIsOpened) {
  const struct {
    const char* what;
    int flags;
  } ways[] = {
      {"read", O_RDONLY},
      {"read and write", O_RDWR},
      {"write in place", O_WRONLY},
      {"create", O_WRONLY | O_CREAT},
      {"create new", O_WRONLY | O_CREAT | O_EXCL},
      {"replace, no link", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW},
      {"append, no link", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW},
      {"lock, no link", O_RDWR | O_CREAT | O_NOFOLLOW},
  };
  const sfs::path nowhere = dir_ / "nowhere";
  const sfs::path path = dir_ / "file.dat";
  for (const auto& way : ways) {
    for (NotAFile kind : catalog::fixture::kNotAFiles) {
      SCOPED_TRACE(std::string(way.what) + " of a " + catalog::fixture::NotAFileName(kind));
      catalog::fixture::PutNotAFile(path, kind, nowhere);
      const auto start = std::chrono::steady_clock::now();
      int err = 0;
      const int fd = OpenRegularFile(path.string(), way.flags, err);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      if (fd >= 0) ::close(fd);
      const bool follow = !(way.flags & O_NOFOLLOW);
      if (kind == NotAFile::DanglingLink && (way.flags & O_CREAT) && follow) {
        // O_EXCL never follows the link; without it, the open makes the
        // file it points at: callers that create pass O_NOFOLLOW.
        if (way.flags & O_EXCL) {
          EXPECT_EQ(err, EEXIST);
        }
        sfs::remove(nowhere);
        continue;
      }
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(err, ExpectedKind(kind, follow));
      EXPECT_EQ(IsNotAFile(err), err != ENOENT && err != EEXIST);
      EXPECT_FALSE(sfs::exists(sfs::symlink_status(nowhere)));
    }
  }
}

// A FIFO that someone reads from opens for writing without blocking, and is
// refused all the same.
TEST_F(RegularFile, AFifoWithAReaderIsRefusedToo) {
  const sfs::path path = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int err = 0;
  EXPECT_EQ(OpenRegularFile(path.string(), O_WRONLY | O_TRUNC, err), -1);
  EXPECT_EQ(err, kNotAFileFifo);
  ::close(reader);
}

TEST_F(RegularFile, OpensRegularFilesAndLinksToThemAndNamesWhatItRefuses) {
  const sfs::path path = dir_ / "file.dat";
  std::ofstream(path) << "bytes";
  sfs::create_symlink(path, dir_ / "link");
  int err = 0;
  for (const sfs::path& p : {path, dir_ / "link"}) {
    const int fd = OpenRegularFile(p.string(), O_RDONLY, err);
    ASSERT_GE(fd, 0) << p;
    char buf[8];
    EXPECT_EQ(::read(fd, buf, sizeof buf), 5);
    ::close(fd);
  }
  EXPECT_EQ(OpenRegularFile((dir_ / "link").string(), O_RDONLY | O_NOFOLLOW, err), -1);
  EXPECT_EQ(err, kNotAFileLink);
  const int made = OpenRegularFile((dir_ / "new").string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, err, 0600);
  EXPECT_GE(made, 0);
  ::close(made);

  EXPECT_EQ(OpenErrorText("開けません", kNotAFileFifo), "普通のファイルではありません (FIFO)");
  EXPECT_EQ(OpenErrorText("開けません", kNotAFileFolder), "普通のファイルではありません (フォルダ)");
  EXPECT_EQ(OpenErrorText("開けません", ENOSPC), std::string("開けません (") + std::strerror(ENOSPC) + ")");
}

}  // namespace
}  // namespace vu::fs
