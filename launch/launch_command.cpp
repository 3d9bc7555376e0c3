/*
 * Finds the command lines that fit a file, and turns the chosen one into a started process.
 * MenuLines looks up the row by the end of the file name; RunMenuLine first refuses the program
 * itself, then lets BuildLaunch decide between the file, the desktop's handler and a command, and
 * starts the result in the file's directory.
 */
#include "launch/launch_command.h"

#include <sys/stat.h>

#include "launch/command_words.h"
#include "platform/fs/path.h"
#include "platform/process/start_program.h"
#include "platform/text/upper.h"
#include "platform/text/utf8.h"

namespace vu::launch {

namespace {

// The last three characters of a text, in bytes.
std::string_view LastThree(std::string_view text) {
  // Collects where each character starts, so the cut never falls inside a multi-byte one. For
  // "a.txt" the starts are 0 to 4, and the third from the end, 2, gives "txt".
  std::vector<size_t> starts;
  for (size_t i = 0, len = 0; i < text.size(); i += len) {
    DecodeUtf8At(text, i, len);
    starts.push_back(i);
  }
  return starts.size() < 3 ? text : text.substr(starts[starts.size() - 3]);
}

}  // namespace

std::vector<std::string> MenuLines(std::string_view launch_file, const AssocTableData& table) {
  std::vector<std::string> lines;
  const std::string ext = text::ToUpper(LastThree(launch_file));
  const int n = table.Count();
  for (int r = 0; r < n; ++r) {
    const AssocRow& row = table.rows[r];
    if (text::ToUpper(row[0]) != ext) continue;
    lines.push_back(row[1]);
    // A gap ends the list: with slots 2 and 4 filled and 3 empty, slot 4 is not offered.
    for (int slot = 2; slot <= 5 && !row[slot].empty(); ++slot) lines.push_back(row[slot]);
    break;
  }
  return lines;
}

Launch BuildLaunch(std::string_view command, const std::string& path) {
  if (command == kRunMarker) return {LaunchKind::RunFile, {path}};
  if (command == kHelpMarker) return {LaunchKind::OpenHelp, {path}};
  Launch launch{LaunchKind::Command, SplitCommandLine(command)};
  for (auto& word : launch.words) {
    // "Sample.EXE %" with "/a b/c.txt" gives two words, the second being the whole path. The
    // search stops at the first hit, so a later "%" stays as it is.
    if (size_t p = word.find('%'); p != std::string::npos) {
      word.replace(p, 1, path);
      break;
    }
  }
  return launch;
}

bool IsOwnExecutable(const std::string& path) {
  if (text::ToUpper(BaseName(path)) == "VU.EXE") return true;
  // Device and inode together identify a file, so a link or another name for this executable is
  // caught too. If either stat fails, the files count as different.
  struct stat self, file;
  return ::stat("/proc/self/exe", &self) == 0 && ::stat(path.c_str(), &file) == 0 &&
         self.st_dev == file.st_dev && self.st_ino == file.st_ino;
}

MenuRunResult RunMenuLine(std::string_view command, const std::string& launch_file) {
  if (IsOwnExecutable(launch_file)) return {MenuRun::OwnExecutable};
  const std::string dir = ParentPath(launch_file);
  Launch launch = BuildLaunch(command, launch_file);
  process::StartResult started = launch.kind == LaunchKind::OpenHelp
                                     ? process::OpenWithDesktop(launch_file, dir)
                                     : process::StartProgram(launch.words, dir);
  if (!started.ok()) return {MenuRun::Failed};
  return {launch.kind == LaunchKind::OpenHelp ? MenuRun::HelpOpened : MenuRun::Started, started.pid};
}

}  // namespace vu::launch
