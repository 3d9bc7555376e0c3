#include "unlha/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unlha/unlha.h"

namespace vu::unlha {

int OpenArchive(const std::string& path, std::unique_ptr<ByteSource>& out) {
  // O_NONBLOCK: a FIFO given as the archive is refused at once instead of
  // waiting for a writer; on a regular file the flag changes nothing.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return kErrorArchiveOpen;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kErrorArchiveOpen;
  }
  out = std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
  return kOk;
}

int OpenSourceFile(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

int ForEachMember(ByteSource& src, const std::function<int(const MemberHeader&)>& visit) {
  uint64_t offset = 0;
  bool first = true;
  MemberHeader h;
  for (;;) {
    int r = ReadMemberHeader(src, offset, first, h);
    if (r == kEndOfArchive) return kOk;
    if (r != kOk) return r;
    first = false;
    r = visit(h);
    if (r != kOk) return r;
    offset = h.next_offset();
  }
}

}  // namespace vu::unlha
