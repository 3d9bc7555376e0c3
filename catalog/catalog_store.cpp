/*
 * Reads and changes the catalog's files, reporting each outcome as a Status. Index reads load the
 * whole file and parse it into entries that also carry their raw bytes. Changes to the index
 * either append one formatted entry or build the full new content in memory and swap it in through
 * a temporary file. Record calls open a reader or writer for a single operation. The only member
 * is the data directory, and nothing here takes the catalog lock, so callers that change the
 * catalog must hold it around the whole read and write.
 */
#include "catalog/catalog_store.h"

#include "catalog/record_files.h"
#include "catalog/store_ops.h"
#include "platform/fs/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vu::catalog {

// Only ENOENT becomes NotFound, which callers such as `AppendDiskEntry` treat as a normal case.
// The raw number stays in `err` for callers that need the exact cause.
Status FileFailure(const std::string& where, const char* what, int err) {
  const StoreError kind = err == ENOENT ? StoreError::NotFound : StoreError::Io;
  Status s = Status::Fail(kind, where + ": " + fs::OpenErrorText(what, err));
  s.err = err;
  return s;
}

Status ReadCatalogFile(const std::string& path, const std::string& where, std::string& out) {
  out.clear();
  int err = 0;
  int fd = fs::OpenRegularFile(path, O_RDONLY, err);
  if (fd < 0) {
    if (err == ENOENT) return Status::Fail(StoreError::NotFound, where + " がありません");
    return FileFailure(where, "開けません", err);
  }
  // Record files run to megabytes: read straight into one allocation of
  // the file's size (and a byte more, to see the end in the same read).
  struct stat st {};
  // For a file of 1000 bytes the buffer is 1001: the first read can take all 1000, and the next
  // has one byte of room and returns 0, so nothing is reallocated. An empty file or a failed fstat
  // starts at 65536.
  out.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  std::size_t got = 0;
  for (;;) {
    // Growing when full covers a file that got longer since fstat. It also keeps the read from
    // asking for 0 bytes, whose result of 0 would pass for the end of the file.
    if (got == out.size()) out.resize(out.size() * 2);
    ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // Saved before `close`, which may overwrite errno.
      int err = errno;
      ::close(fd);
      out.clear();
      return FileFailure(where, "読めません", err);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  ::close(fd);
  return Status::Ok();
}


Status CheckDiskName(std::string_view name) {
  auto bad = [&](const char* why) {
    // The rejected name goes into the message, so it is cut to 60 bytes and control characters
    // become "?", which keeps the text on one line.
    std::string shown(name.substr(0, 60));
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return Status::Fail(StoreError::BadName, "ディスク名 \"" + shown + "\" は使えません (" + why + ")");
  };
  if (name.empty()) return bad("空です");
  if (name == "." || name == "..") return bad("フォルダ名 . と .. は使えません");
  if (name.find('/') != std::string_view::npos) return bad("/ を含んでいます");
  if (name.find('\0') != std::string_view::npos) return bad("NUL 文字を含んでいます");
  return Status::Ok();
}

CatalogStore::CatalogStore(std::string data_dir) : data_dir_(std::move(data_dir)) {
  // `PathOf` calls `back()` on this string, so it must never be empty.
  if (data_dir_.empty()) data_dir_ = ".";
}

std::string CatalogStore::PathOf(std::string_view file) const {
  std::string p = data_dir_;
  if (p.back() != '/') p += '/';
  p += file;
  return p;
}

Status CatalogStore::DiskFilePath(std::string_view disk, std::string_view file, std::string& path) const {
  // The name is checked before `path` is touched, so a refused name leaves the caller's string as
  // it was.
  if (Status s = CheckDiskName(disk); !s) return s;
  path = PathOf(disk);
  path += '/';
  path += file;
  return Status::Ok();
}

Status CatalogStore::EnsureCatalogFiles() const {
  for (const char* name : {kIndexFile, "kankyo.dat", "kankyo5.dat"}) {
    // Something other than a file in the place of one is named at once.
    int err = 0;
    // With O_EXCL an existing file is never opened or emptied; EEXIST simply means there is
    // nothing to create.
    int fd = fs::OpenRegularFile(PathOf(name), O_WRONLY | O_CREAT | O_EXCL, err);
    if (fd >= 0) {
      ::close(fd);
    } else if (err != EEXIST) {
      return FileFailure(name, "作れません", err);
    }
  }
  return Status::Ok();
}

Status CatalogStore::ReadIndexBytes(std::string& bytes) const {
  return ReadCatalogFile(PathOf(kIndexFile), kIndexFile, bytes);
}

Status CatalogStore::ReadDiskEntries(std::vector<DiskEntry>& out) const {
  out.clear();
  std::string bytes;
  if (Status s = ReadIndexBytes(bytes); !s) return s;
  std::vector<IndexEntry> entries;
  if (Status s = ParseIndex(bytes, entries); !s) return s;
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(std::move(e.entry));
  return Status::Ok();
}

Status CatalogStore::FindDiskEntry(std::string_view name, DiskEntry& out) const {
  std::vector<DiskEntry> entries;
  if (Status s = ReadDiskEntries(entries); !s) return s;
  for (auto& e : entries) {
    if (e.Name == name) {
      out = std::move(e);
      return Status::Ok();
    }
  }
  return Status::Fail(StoreError::NotFound, "ディスク \"" + std::string(name) + "\" は索引にありません");
}

// The order matters: the new content is complete under the temporary name before the rename makes
// it the index. If a step up to the rename fails, the temporary file is removed and the old index
// stays. A failure of the directory sync comes after the rename, so the new content is then
// already in place.
Status CatalogStore::ReplaceIndex(const std::string& content) const {
  const std::string tmp = PathOf(kIndexTempFile);
  // Written whole each time: a file left by an interrupted run adds nothing.
  if (int e = ops::WriteFile(tmp, content)) {
    (void)ops::Unlink(tmp);
    return FileFailure(kIndexTempFile, "書き込めません", e);
  }
  if (int e = ops::Rename(tmp, PathOf(kIndexFile))) {
    (void)ops::Unlink(tmp);
    return FileFailure(kIndexFile, "置き換えられません", e);
  }
  // The rename itself must be on the disk before any later step.
  if (int e = ops::SyncDir(data_dir_)) return FileFailure(kIndexFile, "ディスクに書き出せません", e);
  return Status::Ok();
}

Status CatalogStore::AppendDiskEntry(const DiskEntry& entry) const {
  std::string lines;
  // Formatted before anything is read or written, so an entry that cannot be formatted leaves the
  // index alone.
  if (Status s = FormatDiskEntry(entry, lines); !s) return s;

  std::string bytes;
  Status read = ReadIndexBytes(bytes);
  // A missing index is not an error here: `bytes` stays empty and the append creates the file.
  if (!read && read.kind != StoreError::NotFound) return read;
  std::vector<IndexEntry> entries;
  bool tail_clean = true;
  if (Status s = ParseIndex(bytes, entries, &tail_clean); !s) return s;

  if (!tail_clean) {
    std::string content;
    // Rebuilds the index from the raw bytes of its entries, which leaves out whatever made the
    // tail unclean. A last entry without a line end gets one, so the new entry starts on its own
    // line.
    for (const auto& e : entries) {
      content += e.raw;
      if (content.back() != '\n') content += "\r\n";
    }
    return ReplaceIndex(content + lines);
  }

  // A failed append is cut back to the old length: half an entry would
  // shift every line after it.
  if (int e = ops::WriteFile(PathOf(kIndexFile), lines, /*append=*/true)) {
    return FileFailure(kIndexFile, "書き込めません", e);
  }
  return Status::Ok();
}

Status CatalogStore::RewriteIndex(const IndexChange& change) const {
  std::string bytes;
  if (Status s = ReadIndexBytes(bytes); !s) return s;
  std::vector<IndexEntry> entries;
  if (Status s = ParseIndex(bytes, entries); !s) return s;
  std::string content;
  for (const auto& e : entries) {
    // `change` runs once for each entry, in file order, while the result is only gathered in
    // memory. A failure to format one entry returns before `ReplaceIndex`, so no partial change
    // reaches the disk.
    std::optional<DiskEntry> result = change(e.entry);
    if (!result) continue;
    // An equal entry is copied from its raw bytes instead of being formatted again, which could
    // change how it is written.
    if (*result == e.entry) {
      content += e.raw;
      if (content.back() != '\n') content += "\r\n";
    } else if (Status s = FormatDiskEntry(*result, content); !s) {
      return s;
    }
  }
  return ReplaceIndex(content);
}

Status CatalogStore::DistinctGenres(std::vector<std::string>& out) const {
  out.clear();
  std::vector<DiskEntry> entries;
  if (Status s = ReadDiskEntries(entries); !s) return s;
  for (const auto& e : entries) {
    if (e.Genre.empty()) continue;
    bool seen = false;
    // Searching the result list itself keeps the order of first appearance: genres A, B, A give A,
    // B.
    for (const auto& g : out) seen = seen || g == e.Genre;
    if (!seen) out.push_back(e.Genre);
  }
  return Status::Ok();
}

Status CatalogStore::ReadFileRecord(std::string_view disk, int n, FileRecord& out) const {
  FileRecordReader reader;
  if (Status s = reader.Open(*this, disk); !s) return s;
  return reader.Read(n, out);
}

Status CatalogStore::WriteFileRecord(std::string_view disk, int n, const FileRecord& r) const {
  RecordWriter writer;
  if (Status s = writer.OpenFile(*this, disk, RecordWriter::Mode::Update); !s) return s;
  if (Status s = writer.Write(n, r); !s) return s;
  // The status of `Close` is the result, so a failure reported only there still reaches the
  // caller.
  return writer.Close();
}

Status CatalogStore::ReadDirRecord(std::string_view disk, int n, DirRecord& out) const {
  DirRecordReader reader;
  if (Status s = reader.Open(*this, disk); !s) return s;
  return reader.Read(n, out);
}

Status CatalogStore::WriteDirRecord(std::string_view disk, int n, const DirRecord& r) const {
  RecordWriter writer;
  if (Status s = writer.OpenDir(*this, disk, RecordWriter::Mode::Update); !s) return s;
  if (Status s = writer.Write(n, r); !s) return s;
  return writer.Close();
}

Status CatalogStore::DirectoryPath(std::string_view disk, int dir_no, std::string& out) const {
  DirRecordReader reader;
  if (Status s = reader.Open(*this, disk); !s) return s;
  return reader.DirectoryPath(dir_no, out);
}

// Works in two passes: the folder is listed in full before the first deletion, so finding a
// subfolder at the end of the listing still leaves every file in place.
Status CatalogStore::RemoveDiskFolder(std::string_view disk) const {
  if (Status s = CheckDiskName(disk); !s) return s;
  const std::string folder = PathOf(disk);
  const std::string where(disk);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return FileFailure(where, "フォルダを開けません", errno);
  std::vector<std::string> files;
  bool has_folder = false;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    std::string path = folder + "/" + name;
    // `lstat` does not follow links, so a link to a folder is listed as a file and does not count
    // as a subfolder.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      has_folder = true;
    } else {
      files.push_back(std::move(path));
    }
  }
  ::closedir(d);
  if (has_folder) {
    return Status::Fail(StoreError::Io, where + ": フォルダの中にフォルダがあるので削除しません");
  }
  for (const auto& f : files) {
    // A file that vanished since the listing counts as deleted. The message drops the data
    // directory's prefix: with "/data", `PathOf("")` is "/data/", 6 characters, so
    // "/data/D1/file.dat" is shown as "D1/file.dat". Another failure stops here, with the earlier
    // files already gone.
    if (int e = ops::Unlink(f); e != 0 && e != ENOENT) return FileFailure(f.substr(PathOf("").size()), "削除できません", e);
  }
  if (int e = ops::RemoveDir(folder)) return FileFailure(where, "フォルダを削除できません", e);
  return Status::Ok();
}

}  // namespace vu::catalog
