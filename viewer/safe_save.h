// Writing an edited file back so that it is whole at every moment: the new
// bytes go to a temporary file beside it (never over an existing name),
// which is flushed, given the file's owner, group, extended attributes (the
// stored DOS attributes among them) and mode, and renamed over the file.
// The folder is flushed after the rename.
//
// A file that cannot be replaced this way without losing something is not
// touched: one with several hard links (they would keep the old bytes), a
// read-only one (no owner write bit), one the user may not write (the folder
// alone would allow the rename), a folder, a device or a pipe. Attributes that
// cannot be carried over, or a folder that refuses the temporary file, fail
// the save. A link is followed to its file and stays a link. On any failure
// the file is as it was and the temporary file is gone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/fs/fs.h"

namespace vu::viewer {

// The steps of a save after the checks, in their order.
enum class SaveStep { CreateTemp, Write, CarryOwner, CarryXattrs, CarryMode, Flush, Rename, FlushFolder };

// The seam through which a save reaches the disk, so that a test can fail
// any step, cut the writing short as a full disk does, or end the process
// after a step. The base class is the real file system.
class SaveIo {
 public:
  virtual ~SaveIo() = default;
  // write(2): the count written, or -1 with errno set.
  virtual ssize_t Write(int fd, const char* data, std::size_t n);
  // Runs one step: 0 or the errno value `run` gave.
  virtual int Run(SaveStep step, const std::function<int()>& run);
};

SaveIo& RealSaveIo();

// Replaces the contents of the file at `path` with `bytes` as above. A file
// that is not there (and no link pointing nowhere) is made new.
fs::FsError SaveFile(const std::string& path, std::string_view bytes, SaveIo& io = RealSaveIo());

}  // namespace vu::viewer
