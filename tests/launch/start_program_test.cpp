// Programs started from the launch menu's lines: every file name reaches
// the program as one argument, nothing passes through a shell, failures are
// failures, and every child is reaped.
#include "platform/process/start_program.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "launch/launch_command.h"
#include "tests/launch/recorder.h"
#include "tests/platform/temp_settings.h"

namespace vu {
namespace {

using fileops::testing::Put;
using testing::PutExecutable;
using testing::Recorder;
namespace sfs = std::filesystem;

// Each test gets a work folder and a recorder at the front of PATH, so a started program leaves
// its name, arguments and folder behind as files that the test can read.
class StartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.dir() + "/work";
    sfs::create_directories(dir_);
  }
  void TearDown() override {
    // Polls for up to two seconds (200 times 10 ms) until no started program is left, so that one
    // test's children are not counted in the next.
    for (int i = 0; i < 200 && process::ReapStartedPrograms() > 0; ++i) usleep(10000);
  }
  bool MarkerAppeared() const {
    // A marker from a stray "touch" could land in the work folder or in the test's own current
    // folder, so both are searched.
    for (const char* m : {"MARK1", "MARK2", "MARK3"})
      if (sfs::exists(dir_ + "/" + m) || sfs::exists(m)) return true;
    return false;
  }

  testing::TempSettings temp_;
  std::string dir_;
  // Must stay below temp_: members are built in order, and the recorder puts its files into that
  // folder. It is also destroyed first, which restores PATH.
  Recorder rec_{temp_.dir()};
};

// Names that a shell would split, expand or run.
const char* kHostileNames[] = {
    "two  blanks.txt", "quote\"d.txt", "single'quote.txt", "semi;colon.txt",
    "$(touch MARK1).txt", "`touch MARK2`.txt", "a && touch MARK3.txt", "new\nline.txt",
    "-leading dash.txt", "\xff\xfe not utf8.txt", "back\\slash\\\".txt", "tab\there.txt",
};

TEST_F(StartProgramTest, AFileNameReachesTheProgramAsOneArgument) {
  for (const char* name : kHostileNames) {
    const std::string path = dir_ + "/" + name;
    Put(path, "x");
    struct {
      const char* command;
      std::string before_path;
    } lines[] = {{"recorder %", ""}, {"recorder \"--in=%\"", "--in="}};
    // The second line has the percent sign inside a quoted word, so the program should get "--in="
    // and the path joined as one argument.
    for (const auto& line : lines) {
      // Needed before each start: Wait looks for the count file, and one left from the previous
      // run would be taken for this run's result.
      rec_.Clear();
      auto run = launch::RunMenuLine(line.command, path);
      ASSERT_EQ(run.outcome, launch::MenuRun::Started) << name;
      auto r = rec_.Wait();
      ASSERT_TRUE(r.ran) << name;
      // The whole argument list is compared, so a name split at its blanks fails by count as well
      // as by text.
      EXPECT_EQ(r.args, std::vector<std::string>{line.before_path + path}) << name;
      // Only the path was handed over, so the working folder is taken from the folder the file is
      // in.
      EXPECT_EQ(r.cwd, dir_) << name;
    }
  }
  EXPECT_FALSE(MarkerAppeared());
}

TEST_F(StartProgramTest, TheRunLineStartsTheFileItselfWhateverItsName) {
  for (const char* name : kHostileNames) {
    const std::string path = dir_ + "/" + name;
    // The file under test is the recorder script itself, so the name it records is the path it was
    // started by.
    PutExecutable(path, testing::kRecorderScript);
    rec_.Clear();
    ASSERT_EQ(launch::RunMenuLine(kRunMarker, path).outcome, launch::MenuRun::Started) << name;
    auto r = rec_.Wait();
    ASSERT_TRUE(r.ran) << name;
    EXPECT_EQ(r.name, path);
    EXPECT_TRUE(r.args.empty());
  }
  EXPECT_FALSE(MarkerAppeared());
}

TEST_F(StartProgramTest, TheHelpLineOpensTheFileWithTheDesktopHandler) {
  const std::string path = dir_ + "/manual $(touch MARK1).hlp";
  Put(path, "x");
  auto run = launch::RunMenuLine(kHelpMarker, path);
  EXPECT_EQ(run.outcome, launch::MenuRun::HelpOpened);
  auto r = rec_.Wait();
  ASSERT_TRUE(r.ran);
  EXPECT_EQ(r.name, rec_.bin() + "/xdg-open");
  EXPECT_EQ(r.args, std::vector<std::string>{path});
  EXPECT_FALSE(MarkerAppeared());
}

TEST_F(StartProgramTest, FailuresAreReportedAndNothingRuns) {
  PutExecutable(dir_ + "/noshebang", "touch MARK1\n");       // the kernel cannot run it
  Put(dir_ + "/plain", "#!/bin/sh\ntouch MARK2\n");           // no execute bit
  PutExecutable(dir_ + "/nothere", testing::kRecorderScript);  // only in the listed folder
  sfs::create_directories(dir_ + "/adir");
  // An empty word list and an empty first word are ordinary NotFound results. A folder is
  // NotExecutable even though its execute bits are normally set.
  struct Case {
    std::vector<std::string> words;
    process::StartError error;
  } cases[] = {
      {{dir_ + "/noshebang"}, process::StartError::BadFormat},
      {{dir_ + "/plain"}, process::StartError::NotExecutable},
      {{dir_ + "/adir"}, process::StartError::NotExecutable},
      {{dir_ + "/missing"}, process::StartError::NotFound},
      {{"no-such-program-anywhere"}, process::StartError::NotFound},
      {{}, process::StartError::NotFound},
      {{""}, process::StartError::NotFound},
      {{"recorder"}, process::StartError::None},
      {{"./nothere"}, process::StartError::None},  // a relative path is taken from the folder
  };
  for (const auto& c : cases) {
    auto r = process::StartProgram(c.words, dir_);
    EXPECT_EQ(r.error, c.error) << (c.words.empty() ? "" : c.words[0]);
    // A pid is set exactly when the start succeeded, so callers may rely on either.
    EXPECT_EQ(r.ok(), r.pid > 0);
  }
  // There is no event to wait for when nothing should happen, so a wrongly started "touch" gets
  // 200 ms to leave its marker.
  usleep(200000);
  EXPECT_FALSE(MarkerAppeared());
}

TEST_F(StartProgramTest, ABareNameIsLookedForInAbsolutePathEntriesOnly) {
  // The file manager works in the listed folder, as this test does.
  PutExecutable(dir_ + "/here-only", testing::kRecorderScript);
  const auto cwd = sfs::current_path();
  sfs::current_path(dir_);
  // An empty PATH entry usually means the current folder, as "." does. The test stands in the
  // folder that holds here-only, so honouring any of these entries would find it.
  for (const char* path : {":", ".", "work:.", "::"}) {
    ::setenv("PATH", (std::string(path) + ":" + rec_.bin()).c_str(), 1);
    EXPECT_EQ(process::StartProgram({"here-only"}, dir_).error, process::StartError::NotFound) << path;
    // The recorder is still found under the same PATH: a relative entry is skipped on its own and
    // does not end the search.
    EXPECT_TRUE(process::StartProgram({"recorder"}, dir_).ok()) << path;
  }
  // The current folder belongs to the whole process, so it is put back for later tests. The loop
  // uses EXPECT, which does not leave the test early.
  sfs::current_path(cwd);
}

TEST_F(StartProgramTest, TheProgramItselfIsRefused) {
  const std::string self = sfs::read_symlink("/proc/self/exe").string();
  const std::string link = dir_ + "/other name";
  sfs::create_symlink(self, link);
  Put(dir_ + "/Vu.Exe", "x");
  // The link has another name but leads to the running program, so it is refused for what it
  // points to. Vu.Exe is an unrelated file and is refused for its name alone.
  for (const std::string& path : {self, link, dir_ + "/Vu.Exe"}) {
    EXPECT_EQ(launch::RunMenuLine("recorder %", path).outcome, launch::MenuRun::OwnExecutable) << path;
  }
  EXPECT_FALSE(rec_.Wait(300).ran);
}

TEST_F(StartProgramTest, EndedChildrenAreReapedByTheirPid) {
  auto a = process::StartProgram({"/bin/true"}, dir_);
  auto b = process::StartProgram({"/bin/sleep", "30"}, dir_);
  ASSERT_TRUE(a.ok() && b.ok());
  int left = 2;
  // Stops as soon as one child is left, after three seconds at most; /bin/true ends at once while
  // the sleeper keeps its place in the count.
  for (int i = 0; i < 300 && left != 1; ++i, usleep(10000)) left = process::ReapStartedPrograms();
  EXPECT_EQ(left, 1);  // the sleeper runs on
  // The ended child is gone, not a zombie: its pid is no child any more.
  EXPECT_EQ(waitpid(a.pid, nullptr, WNOHANG), -1);
  EXPECT_FALSE(sfs::exists("/proc/" + std::to_string(a.pid)));
  // Ends the sleeper early, so the count can reach zero without waiting out its 30 seconds.
  kill(b.pid, SIGTERM);
  for (int i = 0; i < 300 && left != 0; ++i, usleep(10000)) left = process::ReapStartedPrograms();
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace vu
