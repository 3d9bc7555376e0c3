// The `unlha` command: the archiver library from a terminal.
//
//   unlha a [-d1] ARCHIVE BASEDIR/ NAME...   add files and directories
//   unlha x [-r2a1] ARCHIVE [DESTDIR[/]] [NAME...]
//                                            extract into DESTDIR (all, or
//                                            the members matching NAME)
//   unlha l ARCHIVE                          list the members
//   unlha t ARCHIVE                          test every member
//
// Exits 0 on success; otherwise prints each NAME that matched no member,
// then the code and its message, on standard error and exits 1.
#include <cstdio>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "unlha/commands.h"
#include "unlha/unlha.h"

namespace {

void Usage() {
  std::fputs(
      "usage: unlha a [-d1] ARCHIVE BASEDIR/ NAME...\n"
      "       unlha x [-r2a1] ARCHIVE [DESTDIR/] [NAME...]\n"
      "       unlha l ARCHIVE\n"
      "       unlha t ARCHIVE\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vu::unlha;
  if (argc < 2) {
    Usage();
    return 1;
  }
  // The arguments are already words, so a name may hold blanks or quotes.
  CommandLine cl;
  cl.command = ParseCommandLetter(argv[1]);
  int i = 2;
  for (; cl.command != 0 && i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i)
    if (!ParseSwitch(argv[i], cl.switches)) cl.command = 0;
  if (cl.command == 0) {
    Usage();
    return 1;
  }
  if (i < argc) cl.archive = argv[i++];
  for (; i < argc; ++i) AddName(argv[i], cl);
  // From a terminal "unlha x A.LZH out" means the folder out, not a member
  // named out; the library's syntax wants the "/".
  struct stat st;
  if (cl.command == 'x' && cl.directory.empty() && !cl.names.empty() &&
      ::stat(cl.names[0].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    cl.directory = cl.names[0] + "/";
    cl.names.erase(cl.names.begin());
  }
  std::string listing;
  std::vector<std::string> unmatched;
  int r = cl.archive.empty() ? kErrorNoArchiveName : RunCommand(cl, listing, unmatched);
  std::fputs(listing.c_str(), stdout);
  for (const auto& name : unmatched) std::fprintf(stderr, "unlha: 一致するファイルがありません: %s\n", name.c_str());
  if (r != kOk) {
    int code = vu::ArchiverResult(r);
    std::fprintf(stderr, "unlha: #:%d %s\n", code, vu::ArchiverErrorMessage(code).c_str());
    return 1;
  }
  return 0;
}
