/*
 * Builds quoted command lines and feeds them one by one to a runner supplied by the caller. Build
 * yields either a text or a refusal code, and Run acts on whichever it finds, so a bad name costs
 * its own entry and not the rest of the loop.
 */
#include "archive/pack_unpack.h"

#include "archive/archiver.h"
#include "filelist/listing.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "platform/text/like.h"
#include "platform/text/upper.h"
#include "unlha/unlha.h"

namespace vu {

namespace {

// The quoted form of a path, or the code that refuses it (as RunArchiver
// would have returned it).
int Quote(const std::string& path, std::string& out) {
  // The quote test comes first, so a path failing both tests is reported as a command error. On
  // refusal `out` is left untouched.
  if (path.find('"') != std::string::npos) return ArchiverResult(unlha::kErrorCommand);
  if (!text::Cp932Holds(path))
    return ArchiverResult(unlha::kErrorFileOpen);
  out += '"';
  out += path;
  out += '"';
  return 0;
}

ArchiverLine Build(const std::string& command, const std::vector<std::string>& paths) {
  ArchiverLine line;
  std::string text = command;
  for (const auto& p : paths) {
    text += ' ';
    if (int r = Quote(p, text); r != 0) {
      line.refusal = r;
      // The first path refused ends the build; line.text is still empty here because the pieces
      // were collected in a separate string.
      return line;
    }
  }
  line.text = std::move(text);
  return line;
}

int Run(const ArchiverLine& line, const ArchiverRunner& run) {
  if (line.refusal != 0) {
    // The runner is skipped for a refused line, so the box has to be shown here; RunArchiver shows
    // its own for the lines it does run.
    ShowArchiverError(line.refusal);
    return line.refusal;
  }
  return run(line.text);
}

}  // namespace

ArchiverLine PackCommandLine(const std::string& source_dir, const std::string& archive_name,
                             const std::string& entry_name) {
  std::string base = WithSeparator(source_dir);
  // For "/data", "a.lzh" and "FILE.TXT" the line is: a -d1 "/data/a.lzh" "/data/" "FILE.TXT".
  return Build("a -d1", {base + archive_name, base, entry_name});
}

ArchiverLine UnpackCommandLine(const std::string& source_dir, const std::string& archive_entry,
                               const std::string& dest_dir) {
  return Build("x -r2a1", {WithSeparator(source_dir) + archive_entry, WithSeparator(dest_dir)});
}

bool IsLzhEntry(const std::string& entry) {
  // The pattern is in capitals, hence ToUpper. It must match to the end of the text, so a folder
  // entry written " <A.LZH>" is not taken.
  return Like(text::ToUpper(entry), "*.LZH") == LikeResult::Match;
}

std::vector<int> PackEntries(const std::string& source_dir, const std::string& archive_name,
                             const std::vector<std::string>& entries, const ArchiverRunner& run) {
  std::vector<int> results;
  for (const auto& e : entries) results.push_back(Run(PackCommandLine(source_dir, archive_name, EntryName(e)), run));
  return results;
}

std::vector<int> UnpackEntries(const std::string& source_dir, const std::vector<std::string>& entries,
                               const std::string& dest_dir, const ArchiverRunner& run) {
  // Skipped entries leave no result, so positions here need not line up with `entries`, unlike in
  // PackEntries.
  std::vector<int> results;
  for (const auto& e : entries)
    if (IsLzhEntry(e)) results.push_back(Run(UnpackCommandLine(source_dir, e, dest_dir), run));
  return results;
}

}  // namespace vu
