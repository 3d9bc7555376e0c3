// Opening the files the program keeps for itself: the catalog's files, its
// journal and lock, the mask files and the files of an exported disk.
// Someone may have put a FIFO, a socket, a device or a folder in the place
// of one of them; such a thing is never read or written, and opening it
// never blocks.
#pragma once

#include <string>

namespace vu::fs {

// What stands in a file's place, returned where an errno value would be.
// Above every errno value, so the two never meet.
enum NotAFile : int {
  kNotAFileFifo = 0x10000,
  kNotAFileSocket,
  kNotAFileDevice,
  kNotAFileFolder,
  kNotAFileLink,  // a link where the caller follows none
};
bool IsNotAFile(int err);
// The NotAFile for a st_mode (lstat's: a link is kNotAFileLink), 0 for a
// regular file's.
int NotAFileOf(unsigned mode);

// Opens `path` with `flags` (an access mode with O_CREAT, O_EXCL, O_TRUNC,
// O_APPEND or O_NOFOLLOW as wanted; O_CLOEXEC, O_NOCTTY and O_NONBLOCK are
// added) and makes sure it is a regular file: the descriptor, or -1 with
// `err` an errno value or a NotAFile. O_NONBLOCK lets a FIFO's open return
// at once; on a regular file it changes nothing. A link is followed unless
// O_NOFOLLOW is given.
int OpenRegularFile(const std::string& path, int flags, int& err, unsigned mode = 0666);
// The same for `name` in the open folder `dirfd`.
int OpenRegularFileAt(int dirfd, const char* name, int flags, int& err, unsigned mode = 0666);

// The text a message shows after `where: `: "普通のファイルではありません (FIFO)"
// for a NotAFile, else `what` and the system's text of the errno value in
// parentheses.
std::string OpenErrorText(const char* what, int err);

}  // namespace vu::fs
