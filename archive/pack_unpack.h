// The command lines of pack and unpack and the loops that hand them to the
// archiver, one call per entry.
//
// Every path is put in double quotes, the archiver's own rule (a double
// quote opens and closes a quoted run; a backslash is an ordinary
// character), so a blank never splits a name. A name that holds a double
// quote cannot be quoted, and a name that code page 932 cannot hold would
// reach the archiver as another name: neither is passed on, and each gets
// the archiver's box for what it would have met (0x801C and 0x800D).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vu {

struct ArchiverLine {
  std::string text;  // UTF-8; empty when refused
  int refusal = 0;   // the code shown instead of running it, as compared (-32740, -32755)
};

// "a -d1 ARCHIVE BASEDIR/ NAME": `source_dir` is the listed directory (the
// base), `archive_name` the name typed in frmPack, used as typed.
ArchiverLine PackCommandLine(const std::string& source_dir, const std::string& archive_name,
                             const std::string& entry_name);

// "x -r2a1 ARCHIVE DESTDIR/".
ArchiverLine UnpackCommandLine(const std::string& source_dir, const std::string& archive_entry,
                               const std::string& dest_dir);

// True for an entry the unpack command takes: "*.LZH" in any case.
bool IsLzhEntry(const std::string& entry);

using ArchiverRunner = std::function<int(const std::string&)>;

// Packs every entry (listed texts) into `archive_name`, one call each;
// refused lines show their box and the loop goes on. Returns the results.
std::vector<int> PackEntries(const std::string& source_dir, const std::string& archive_name,
                             const std::vector<std::string>& entries, const ArchiverRunner& run);

// Unpacks every LZH entry into `dest_dir`, one call each.
std::vector<int> UnpackEntries(const std::string& source_dir, const std::vector<std::string>& entries,
                               const std::string& dest_dir, const ArchiverRunner& run);

}  // namespace vu
