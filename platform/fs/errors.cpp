// Error kinds of the file operations: the errno a call failed with as an
// FsError, and the text a message shows for it.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/fs/fs.h"
#include "platform/fs/fs_internal.h"

namespace vu::fs {

// Sorts a failed call's errno into the few kinds callers branch on, and gives each kind a fixed
// text. ErrorFor settles ENOENT itself, since only the path can tell a missing file from a missing
// folder, and leaves other values to FromErrno's table. LastError reads errno, so it must run
// before another call changes it.
FsError ErrorFor(const std::string& path, int err) {
  if (err == ENOENT) {
    struct stat st;
    std::string parent = Parent(path);
    // With a/b missing, a/b/c.txt gives PathNotFound; with a/b a folder or a link to one,
    // FileNotFound.
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FsError::PathNotFound;
    return FsError::FileNotFound;
  }
  return FromErrno(err);
}

FsError LastError(const std::string& path) { return ErrorFor(path, errno); }

const char* FsErrorText(FsError e) {
  switch (e) {
    case FsError::None: return "正常に終了しました";
    case FsError::FileNotFound: return "ファイルが見つかりません";
    case FsError::PathNotFound: return "パスが見つかりません";
    case FsError::PathFileAccess: return "パス名またはファイル名のアクセスエラーです";
    case FsError::PermissionDenied: return "書き込みが許可されていません";
    case FsError::FileExists: return "同じ名前のファイルが既にあります";
    case FsError::DiskFull: return "ディスクの空きが足りません";
    case FsError::NotReady: return "ドライブの準備ができていません";
    // Falls to the closing return, as a value outside the enum does, so the result is never null.
    case FsError::Other: break;
  }
  return "ファイル操作に失敗しました";
}

FsError FromErrno(int err) {
  switch (err) {
    case 0: return FsError::None;
    // No path to check here, so a missing folder also lands on this kind.
    case ENOENT: return FsError::FileNotFound;
    case ENOTDIR:
    case ELOOP: return FsError::PathNotFound;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
    case EMLINK: return FsError::PathFileAccess;
    case EACCES:
    case EPERM:
    case EROFS: return FsError::PermissionDenied;
    case EEXIST: return FsError::FileExists;
    // A spent quota or a file over the size limit counts as full, even with space left.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FsError::DiskFull;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT: return FsError::NotReady;
    default: return FsError::Other;
  }
}

}  // namespace vu::fs
