/*
 * Checks that a lock file admits one holder at a time, with a forked child as holder and the
 * parent as rival, and that the lock ends with its process.
 */
#include "platform/process/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace vu::process {
namespace {

std::string TempLock() {
  char tmpl[] = "/tmp/vu-lock-XXXXXX";
  return std::string(mkdtemp(tmpl)) + "/Vu100.lock";
}

TEST(SingleInstance, SecondHolderIsRefusedAndAKilledHolderLeavesNoLock) {
  std::string lock = TempLock();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance first(lock);
    char c = first.acquired() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();  // holds the lock until killed
    _exit(0);
  }
  char c = 0;
  // Blocks until the child has tried for the lock; otherwise the parent could get there first.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  {
    SingleInstance second(lock);
    EXPECT_FALSE(second.acquired());
  }
  // The first instance is killed; its lock file stays behind on disk.
  kill(child, SIGKILL);
  // Waits for the child to be gone, and its lock with it, before trying again.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(std::filesystem::exists(lock));
  SingleInstance after(lock);
  EXPECT_TRUE(after.acquired());
  std::filesystem::remove_all(std::filesystem::path(lock).parent_path());
}

}  // namespace
}  // namespace vu::process
