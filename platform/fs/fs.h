// File-system operations of the file manager and the disk scan.
// Every operation returns an FsError; FsError::None is success. Paths are the
// platform's own byte strings (not necessarily valid UTF-8) and reach the real
// file unchanged.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vu::fs {

// The kinds the file commands react to differently.
enum class FsError {
  None,
  FileNotFound,
  PathNotFound,
  PathFileAccess,   // in use, or a directory where a file was expected
  PermissionDenied,
  FileExists,
  DiskFull,
  NotReady,         // the medium or mount is gone
  Other,
};

// A short Japanese text for an error kind, for messages and the command line.
const char* FsErrorText(FsError e);

// FsError for an errno value.
FsError FromErrno(int err);

// Attribute bits with their DOS values.
enum Attr : unsigned {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kDirectory = 0x10,
  kArchive = 0x20,
};

struct DirEntry {
  std::string name;          // raw bytes as on disk
  unsigned attributes = 0;   // kDirectory, kReadOnly (no owner write), kHidden (leading ".")
  std::uint64_t size = 0;    // 0 for directories
  std::int64_t mtime = 0;    // seconds since the epoch
  bool link = false;         // a symbolic link
  std::uint64_t device = 0;  // the file system it lies on (st_dev)
};

// Lists `dir` without "." and "..", in the order the platform returns the
// names. A symbolic link is listed as what it points to; a dangling link as a
// file of size 0. On failure `out` is left empty.
FsError ListDirectory(const std::string& dir, std::vector<DirEntry>& out);

// The entry for one path (stat of the target).
FsError StatPath(const std::string& path, DirEntry& out);

// The disk scan's listing of `dir`: every entry as it is, read with lstat
// and never followed. A symbolic link is listed as itself (`link`, its own
// size and time), a FIFO, socket or device as a file of size 0, never
// opened. The stored hidden, system and archive bits (the FAT attributes on
// FAT, else "user.DOSATTRIB") are added to files and folders from the entry
// itself, one query per entry where the file system can hold them (none on
// CD, DVD and exFAT media): the scan leaves hidden and system entries out.
// An entry whose attributes cannot be read keeps what the listing gave it.
FsError ListDirectoryAsItIs(const std::string& dir, std::vector<DirEntry>& out);

// One folder of a scan's walk: number 0 is the root, opened by `path`, and
// listing it begins a new walk; any other is the entry `name` of the folder
// numbered `parent`, which the walk listed before. `path` names it in
// messages.
struct ScanDir {
  int number = 0;
  int parent = 0;
  std::string name;
  std::string path;
};

// What listing one folder of a walk came to. `opened` false: the folder
// itself could not be opened (`error` says why); `opened` with an error: its
// listing failed part-way, and `out` is empty. `device` is the folder's own
// file system.
struct ScanOutcome {
  FsError error = FsError::None;
  bool opened = false;
  std::uint64_t device = 0;
};

// The disk scan's lister: ListDirectoryAsItIs over a walk's folders, each
// opened relative to its parent (a few stay open), so neither the depth nor
// the length of a path limits the walk, with the stat and attribute queries
// of a larger folder shared with a few helper threads. They start on first
// need and end with the object. One caller at a time.
class ScanLister {
 public:
  ScanLister();
  ~ScanLister();
  ScanLister(const ScanLister&) = delete;
  ScanLister& operator=(const ScanLister&) = delete;

  ScanOutcome List(const ScanDir& dir, std::vector<DirEntry>& out);

 private:
  class Helpers;
  class OpenFolders;
  static constexpr std::size_t kShareFrom = 8;  // fewer entries: not worth a wake-up
  static constexpr unsigned kHelpers = 2;
  std::unique_ptr<Helpers> helpers_;
  std::unique_ptr<OpenFolders> open_;
};

bool IsDirectory(const std::string& path);
bool Exists(const std::string& path);

// Copies a regular file, keeping its modification time and permission bits.
// Without `overwrite` an existing destination gives FileExists. The copy is
// written unnamed (or to a temporary name beside the destination) and named
// only once whole, so a failed copy never leaves a partial destination.
FsError CopyFile(const std::string& from, const std::string& to, bool overwrite);

// rename(2): both names on one file system. An existing destination file is
// replaced only with `overwrite`.
FsError RenamePath(const std::string& from, const std::string& to, bool overwrite);

// Moves a file or a directory tree: a rename on one file system, otherwise a
// copy (keeping times) followed by deleting the source.
FsError MovePath(const std::string& from, const std::string& to, bool overwrite);

// True when both paths lie on the same file system (st_dev); a missing path is
// judged by its nearest existing parent.
bool SameFileSystem(const std::string& a, const std::string& b);

// Creates or replaces the file `path` with `bytes`, whole or not at all: they
// are written to a temporary file beside it, flushed and renamed over it. A
// link is followed to its file and stays a link; a file that is there keeps
// its permission bits. A folder, a device or a read-only file at `path` is
// refused (PathFileAccess, PermissionDenied). On failure `path` is as before
// and the temporary file is gone.
FsError ReplaceFileContents(const std::string& path, std::string_view bytes);

// A temporary name in the folder of `path`, created empty with `mode` (less
// the umask) and never over an existing name (O_EXCL): its descriptor, open
// for writing, with the name in `tmp`; -1 with errno set when none could be
// made.
int MakeTemporaryBeside(const std::string& path, std::string& tmp, unsigned mode = 0600);

// A folder held open while a tree walk works inside it: its entries are
// reached by their names from it, so the kernel does not walk each one's
// whole path again. The walk shares it among the entries it holds.
class OpenFolder {
 public:
  explicit OpenFolder(int fd) : fd_(fd) {}
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
using FolderRef = std::shared_ptr<const OpenFolder>;

// Opens the folder `path` itself (never through a link), which lies in `in`
// when that is given; nullptr
// when it cannot be opened (too many open files, say): the walk then goes on
// by whole paths.
FolderRef OpenFolderAt(const FolderRef& in, const std::string& path);

// How many folders a walk may hold open at once: a share of the descriptors
// the process may have, so that the rest of the program keeps its own.
unsigned FoldersToHold();

// A file in the folder of `path` (the open folder `dir` when given) that has
// no name yet (O_TMPFILE), mode 0600 less the umask: its descriptor, open for
// writing, or -1 with errno set. Where the file system cannot make one, errno
// is one that UnnamedFilesRefused() accepts, and a named temporary file must do.
int MakeUnnamedBeside(const std::string& path, const FolderRef& dir = nullptr);
bool UnnamedFilesRefused(int err);

// Gives the unnamed file `fd` the name `path` (its last name in `dir` when
// given), never over an existing entry (linkat); -1 with errno set when it
// cannot.
int LinkUnnamed(int fd, const std::string& path, const FolderRef& dir = nullptr);
// As LinkUnnamed, under a fresh temporary name beside `path`, which `tmp`
// receives.
int LinkUnnamedBeside(int fd, const std::string& path, std::string& tmp);

FsError DeleteFile(const std::string& path);
FsError MakeDirectory(const std::string& path);
FsError RemoveDirectory(const std::string& path);   // must be empty

// Read-only, hidden, system and archive (kDirectory is reported, never set).
// Read-only is the owner write bit; the others come from the FAT attribute
// ioctls on FAT file systems and from the "user.DOSATTRIB" extended attribute
// ("0x20" form) elsewhere. Where neither exists, setting hidden, system or
// archive fails with Other.
// A link is refused by SetAttributes (PathFileAccess): changing it would
// change what it points to.
FsError GetAttributes(const std::string& path, unsigned& attributes);
FsError SetAttributes(const std::string& path, unsigned attributes);

// What a tree walk needs to know of an entry without following it.
enum class NodeKind { File, Directory, Link, Special };  // Special: pipe, device, socket

struct Node {
  std::string name;
  NodeKind kind = NodeKind::File;
  std::uint64_t size = 0;
  std::uint64_t device = 0;  // st_dev
  std::uint64_t inode = 0;
  unsigned mode = 0;         // permission bits
};

// Lists `dir` without "." and "..", links apart (lstat). A read that fails
// part-way is an error and leaves `out` empty.
FsError ListNodes(const std::string& dir, std::vector<Node>& out);

// ListNodes of the folder `dir` (which lies in `in` when given), with each
// entry's kind as the folder's own listing tells it where it does (size,
// device, inode and mode are not read), and the folder kept open in `kept`
// for a walk into its entries (nullptr where it could not be kept).
FsError ListKinds(const std::string& dir, const FolderRef& in, std::vector<Node>& out,
                  FolderRef& kept);

// What a count of a tree needs of the folder `dir`: the names of the folders
// in it, and how many files and links it holds and the bytes of the files
// (pipes, devices and sockets apart). Only files are asked for their size;
// the other kinds come from the listing itself where the file system tells
// them, and an entry gone meanwhile is passed over. `stop`, once true, cuts
// the listing short (Other). A read that fails part-way is an error and
// leaves `out` empty.
struct FolderTally {
  std::vector<std::string> folders;
  std::uint64_t files = 0, bytes = 0;
};
FsError TallyFolder(const std::string& dir, FolderTally& out, const std::atomic<bool>* stop = nullptr);

// The node of `path` itself (lstat) or of what it leads to (stat).
FsError LstatNode(const std::string& path, Node& out);
FsError StatNode(const std::string& path, Node& out);

// Why a copy was refused before anything was written.
enum class CopyRefusal { None, OntoItself, ReadOnlyTarget, FolderTarget, Exists, NotAFile };

// Where a copy's data waits until it is whole: in a file without a name,
// which a killed copy leaves nowhere, or under a temporary name beside the
// destination, which is what a file system that cannot make unnamed files
// gets (and what a copy that replaces a file uses, for the rename over it).
enum class CopyStaging { Unnamed, TemporaryName };

// The open folders that hold a copy's source and its destination; either
// may be missing, and then its whole path is used.
struct CopyFolders {
  FolderRef from, to;
};

// A regular file copied in slices, for copies that must stay responsive.
// The data goes to an unnamed file (or a temporary name) in the destination's
// folder; Finish gives it the source's time, mode and stored attributes and
// only then its name. Destroying an unfinished copy removes the temporary
// file, so a stopped copy never leaves a partial file under any name.
class FileCopy {
 public:
  // Refuses, as CopyFile does, a copy onto itself, a folder target and a
  // read-only target, and without `overwrite` any existing target;
  // `why` tells which. Pipes, devices and sockets are never opened for
  // reading (NotAFile). `staging` TemporaryName takes the road of a file
  // system that refuses unnamed files. `name_free`: the caller made the
  // destination's folder itself just now, so `to` is not looked at; should
  // something take the name meanwhile, Finish fails with FileExists and
  // leaves it alone.
  // `in`: the open folders that hold `from` and `to`, where a walk has them.
  static FsError Open(const std::string& from, const std::string& to, bool overwrite,
                      std::unique_ptr<FileCopy>& out, CopyRefusal* why = nullptr,
                      CopyStaging staging = CopyStaging::Unnamed, bool name_free = false,
                      const CopyFolders& in = {});
  ~FileCopy();
  FileCopy(const FileCopy&) = delete;
  FileCopy& operator=(const FileCopy&) = delete;

  // Copies up to `max_bytes`; `done` once the whole file is written.
  FsError Step(std::uint64_t max_bytes, bool& done);
  FsError Finish();
  // As Finish, but the whole copy stays under its temporary name, which
  // `tmp` receives and the caller now owns: a move renames it over the file
  // it replaces only once everything it moves has arrived.
  FsError FinishAside(std::string& tmp);
  // The destination existed when the copy was opened.
  bool replaces() const { return replaces_; }
  // The data waits in a file without a name.
  bool unnamed() const { return unnamed_; }

  std::uint64_t size() const { return size_; }
  std::uint64_t copied() const { return copied_; }

 private:
  FileCopy() = default;
  void Abort();
  // The source's mode, times and stored bits given to the written copy.
  FsError SetAttributes();
  // Closes both files; the copy's close may report a failed write.
  FsError CloseBoth();
  // The unnamed copy linked under `name`: the real name, or with `aside` a
  // temporary one, which tmp_ then holds.
  FsError NameUnnamed(bool aside);

  std::string to_, tmp_;
  FolderRef to_folder_;  // holds to_, when the walk keeps it open
  int in_ = -1, out_ = -1;
  bool overwrite_ = false;
  bool plain_io_ = false;  // copy_file_range is not offered here
  bool replaces_ = false;
  bool unnamed_ = false;
  std::uint64_t size_ = 0, copied_ = 0;
  // The source as it was opened: the copy gets its mode and times.
  unsigned mode_ = 0;
  std::uint64_t device_ = 0;
  struct timespec times_[2] = {};
};

// Makes a link at `to` with the target of the link `from`; never replaces.
FsError CopyLink(const std::string& from, const std::string& to);
// True when both are links with the same target.
bool SameLinks(const std::string& a, const std::string& b);

// Makes a folder with mode 0700, for a copy that gives it its mode last;
// `in` is the open folder that holds it, where the walk has one.
FsError MakePrivateDirectory(const std::string& path, const FolderRef& in = nullptr);

// Gives the folder `to` the mode, modification time and stored attributes of
// the folder `from` (after its contents are in: they changed its time). The
// two folders themselves, where the walk holds them open, spare opening them
// again.
FsError CopyFolderAttributes(const std::string& from, const std::string& to,
                             const CopyFolders& open = {});

// Sets the permission bits of a folder or file (not through a link).
FsError SetMode(const std::string& path, unsigned mode);

// syncfs(2) of the file system that holds `path`.
FsError SyncFileSystem(const std::string& path);

// rename(2) that never replaces; `cross_device` tells a rename refused only
// because the names lie on two mounts (EXDEV).
FsError RenameNew(const std::string& from, const std::string& to, bool& cross_device);

// Swaps the entries `a` and `b` of one file system in one step; where the
// file system cannot (PathFileAccess), nothing changed.
FsError ExchangePaths(const std::string& a, const std::string& b);

}  // namespace vu::fs
