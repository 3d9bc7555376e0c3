/*
 * Turns an archive's member headers into plain records with UTF-8 paths, then renders such records
 * as text, one line per member.
 */
#include "unlha/listing.h"

#include <cstdio>

#include "unlha/archive_file.h"
#include "unlha/header_reader.h"

namespace vu::unlha {

// Empties `out` first and passes on ForEachMember's result; members gathered before a nonzero
// result stay in `out`.
int ListArchive(ByteSource& src, std::vector<MemberInfo>& out) {
  out.clear();
  return ForEachMember(src, [&](const MemberHeader& h) {
    MemberInfo m;
    m.path = PathToUtf8(h.path);
    // The root is a separate flag, so a/b with it set becomes /a/b.
    if (h.absolute) m.path = "/" + m.path;
    m.method = h.method;
    m.original_size = h.original_size;
    m.packed_size = h.packed_size;
    m.mtime = h.mtime;
    m.level = h.level;
    m.directory = h.is_directory;
    m.symlink = h.is_symlink;
    if (h.is_symlink) m.link_target = (h.link_absolute ? "/" : "") + PathToUtf8(h.link_target);
    out.push_back(std::move(m));
    return 0;
  });
}

std::string FormatListing(const std::vector<MemberInfo>& members) {
  std::string s;
  for (const auto& m : members) {
    // Holds only the columns: a five-character method and two 20-digit sizes take 48 characters.
    // The path, of any length, is appended outside it.
    char line[80];
    std::snprintf(line, sizeof line, "%s %10llu %10llu ", m.method.c_str(),
                  static_cast<unsigned long long>(m.original_size),
                  static_cast<unsigned long long>(m.packed_size));
    s += line;
    s += m.path;
    if (m.directory) s += '/';
    if (m.symlink) s += " -> " + m.link_target;
    s += '\n';
  }
  return s;
}

}  // namespace vu::unlha
