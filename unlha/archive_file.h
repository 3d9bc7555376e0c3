// Opening an archive and walking its members in order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "unlha/byte_source.h"
#include "unlha/header_reader.h"

namespace vu::unlha {

// Opens an existing archive (UTF-8 path). Returns 0, or kErrorArchiveOpen
// when it is missing, a directory or unreadable.
int OpenArchive(const std::string& path, std::unique_ptr<ByteSource>& out);

// Opens a file to be packed for reading without blocking, so a FIFO put in
// a listed file's place between the walk and the read fails at once (the
// caller's fstat sees it is no regular file). The descriptor, or -1.
int OpenSourceFile(const std::string& path);

// Calls `visit` for each member header; a non-zero result of `visit` ends
// the walk and is returned. Returns 0 at the end of the archive, or the
// error of the first header that cannot be read (kErrorNotArchive when the
// very first is no header at all).
int ForEachMember(ByteSource& src, const std::function<int(const MemberHeader&)>& visit);

}  // namespace vu::unlha
