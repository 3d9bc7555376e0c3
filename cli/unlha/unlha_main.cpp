// The `unlha` command: the archiver library from a terminal.
//
//   unlha a [-d1] ARCHIVE BASEDIR/ NAME...   add files and directories
//   unlha x [-r2a1] ARCHIVE [DESTDIR[/]] [NAME...]
//                                            extract into DESTDIR (all, or
//                                            the members matching NAME)
//   unlha l ARCHIVE                          list the members
//   unlha t ARCHIVE                          test every member
//
// Exits 0 on success; otherwise prints each member that failed with its
// code and message (a name too long for the file system with a message of
// its own), each NAME that matched no member, then the code and its
// message, on standard error and exits 1. Member and
// archive names reach the terminal through TerminalSafe, since an archive
// from elsewhere may hold names with escape sequences.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "platform/text/terminal_text.h"
#include "platform/text/version.h"
#include "unlha/commands.h"
#include "unlha/unlha.h"

namespace {

constexpr const char* kUsage =
    "使い方: unlha a [-d1] ARCHIVE BASEDIR/ NAME...\n"
    "        unlha x [-r2a1] ARCHIVE [DESTDIR/] [NAME...]\n"
    "        unlha l ARCHIVE\n"
    "        unlha t ARCHIVE\n"
    "        unlha --help | --version\n";

void PrintHelp() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "LZH 書庫を作り、展開し、一覧し、検査します。\n"
      "\n"
      "  a   BASEDIR/ の下の NAME (ファイルかフォルダ) を書庫に加える\n"
      "  x   DESTDIR (省略時は作業フォルダ) に格納されたパスどおりに展開する。\n"
      "      NAME を付けるとそれに合う格納ファイルだけ\n"
      "  l   格納ファイルの一覧: 方式、元の大きさ、圧縮後の大きさ、名前\n"
      "  t   すべての格納ファイルを展開せずに検査する\n"
      "\n"
      "スイッチ (-d1, -r2a1 など) は受け付けますが、動作は変わりません。\n"
      "名前の制御文字や UTF-8 でないバイトは \\xNN と表示します。\n"
      "\n"
      "終了コード: 0 成功、1 失敗 (標準エラーに #:コード と説明)。\n",
      stdout);
}

// Each line of the listing made safe, the line ends kept.
std::string SafeLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += vu::TerminalSafe(std::string_view(text).substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vu::unlha;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("unlha %.*s\n", static_cast<int>(vu::kVersion.size()), vu::kVersion.data());
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // The arguments are already words, so a name may hold blanks or quotes.
  CommandLine cl;
  cl.command = ParseCommandLetter(argv[1]);
  int i = 2;
  for (; cl.command != 0 && i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i)
    if (!ParseSwitch(argv[i], cl.switches)) cl.command = 0;
  if (cl.command == 0) {
    std::fputs(kUsage, stderr);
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
  std::vector<MemberError> errors;
  int r = cl.archive.empty() ? kErrorNoArchiveName : RunCommand(cl, listing, unmatched, &errors);
  std::fputs(SafeLines(listing).c_str(), stdout);
  for (const auto& e : errors) {
    const std::string member = vu::TerminalSafe(e.member);
    if (e.code == kErrorPathTooLong) {
      std::fprintf(stderr, "unlha: %s: 名前が長すぎるので、このﾌｧｲﾙｼｽﾃﾑには作れません。\n", member.c_str());
    } else {
      const int code = vu::ArchiverResult(e.code);
      std::fprintf(stderr, "unlha: %s: #:%d %s\n", member.c_str(), code, vu::ArchiverErrorMessage(code).c_str());
    }
  }
  for (const auto& name : unmatched)
    std::fprintf(stderr, "unlha: 一致するファイルがありません: %s\n", vu::TerminalSafe(name).c_str());
  if (r != kOk) {
    int code = vu::ArchiverResult(r);
    std::fprintf(stderr, "unlha: #:%d %s\n", code, vu::ArchiverErrorMessage(code).c_str());
    return 1;
  }
  return 0;
}
