// Catalog files built byte by byte from the layout tables, written out again
// here so that no fixture depends on the code under test. Texts are given
// as code page 932 bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace vu::catalog::fixture {

// FileRecord, 330 bytes: Name 0/150, NameLen 150/2, Title 152/160,
// TitleLen 312/2, Date 314/8, DirNo 322/2, Size 324/4, Reserved 328/2.
// DirRecord, 156 bytes: Name 0/150, NameLen 150/2, LastFile 152/2, Parent 154/2.
inline void Put(std::string& rec, std::size_t offset, std::string_view bytes) {
  rec.replace(offset, bytes.size(), bytes);
}

inline void PutInt(std::string& rec, std::size_t offset, std::size_t size, std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  for (std::size_t i = 0; i < size; ++i) rec[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

inline std::string Padded(std::string_view bytes, std::size_t size) {
  std::string s(bytes.substr(0, size));
  s.resize(size, ' ');
  return s;
}

// `title` empty: the title field keeps its zero bytes, as the scan leaves it.
inline std::string FileRecordBytes(std::string_view name, int name_len, std::string_view title, int title_len,
                                   std::string_view date, int dir_no, std::int32_t size) {
  std::string rec(330, '\0');
  Put(rec, 0, Padded(name, 150));
  PutInt(rec, 150, 2, name_len);
  if (!title.empty()) Put(rec, 152, Padded(title, 160));
  PutInt(rec, 312, 2, title_len);
  Put(rec, 314, Padded(date, 8));
  PutInt(rec, 322, 2, dir_no);
  PutInt(rec, 324, 4, size);
  return rec;
}

inline std::string DirRecordBytes(std::string_view name, int name_len, int last_file, int parent) {
  std::string rec(156, '\0');
  Put(rec, 0, Padded(name, 150));
  PutInt(rec, 150, 2, name_len);
  PutInt(rec, 152, 2, last_file);
  PutInt(rec, 154, 2, parent);
  return rec;
}

// Seven CR LF lines; number lines carry a blank on each side.
inline std::string IndexEntryBytes(std::string_view name, int dirs, int files, std::int64_t total,
                                   std::int64_t free, std::string_view genre, std::string_view date) {
  auto num = [](std::int64_t v) {
    return (v < 0 ? "-" + std::to_string(-v) : " " + std::to_string(v)) + " \r\n";
  };
  return std::string(name) + "\r\n" + num(dirs) + num(files) + num(total) + num(free) + std::string(genre) +
         "\r\n" + std::string(date) + "\r\n";
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vu-catalog-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Every file and folder below `dir` by relative path ("X/" for a folder),
// with the bytes of each file: the whole state of a catalog, to compare
// before and after a change. The writers' lock file is not part of it.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string rel = std::filesystem::relative(e.path(), dir).string();
    if (rel == "catalog;lock") continue;
    if (e.is_directory()) {
      out[rel + "/"] = "";
    } else {
      out[rel] = ReadBytes(e.path());
    }
  }
  return out;
}

// A small disk "DOSツール" with the layout of a real scan:
//   a:            README.TXT, 表示.LZH
//   \DOS\         (no files)
//   \UTIL\        ソフト一覧.TXT (with a title)
//   \DOS\BIN\     LHA.EXE
inline constexpr const char* kDiskName = "DOS\x83\x63\x81\x5b\x83\x8b";  // DOSツール
inline constexpr const char* kDiskNameUtf8 = "DOSツール";

// Directory numbers: 0 root, 1 DOS, 2 UTIL, 3 BIN (under DOS).
inline std::string SampleDirBytes() {
  return DirRecordBytes("a:", 2, 2, 0) + DirRecordBytes("DOS", 3, 2, 0) + DirRecordBytes("UTIL", 4, 3, 0) +
         DirRecordBytes("BIN", 3, 4, 1);
}

inline std::string SampleFileBytes() {
  return FileRecordBytes("README.TXT", 10, "", 0, "97/05/12", 0, 1234) +
         FileRecordBytes("\x95\x5c\x8e\xa6.LZH", 6, "", 0, "97/05/13", 0, 56789) +
         FileRecordBytes("\x83\x5c\x83\x74\x83\x67\x88\xea\x97\x97.TXT", 9, "\x83\x5c\x83\x74\x83\x67\x82\xcc\x88\xea\x97\x97",
                         6, "98/01/02", 2, 42) +  // ソフト一覧.TXT, title ソフトの一覧
         FileRecordBytes("LHA.EXE", 7, "", 0, "96/12/31", 3, 40000);
}

// The sample disk's index entry under another name.
inline std::string SampleEntryBytes(std::string_view name = kDiskName) {
  return IndexEntryBytes(name, 3, 4, 1457664, 1000000, "FD", "1997/05/12");
}

inline void WriteSampleDisk(const std::filesystem::path& data_dir) {
  WriteBytes(data_dir / kDiskNameUtf8 / "dir.dat", SampleDirBytes());
  WriteBytes(data_dir / kDiskNameUtf8 / "file.dat", SampleFileBytes());
  WriteBytes(data_dir / "filebase.dat",
             SampleEntryBytes() + IndexEntryBytes("EMPTY", 0, 0, 0, 0, "CD", "1998/01/01"));
  WriteBytes(data_dir / "EMPTY" / "dir.dat", DirRecordBytes("q:", 2, 0, 0));
  WriteBytes(data_dir / "EMPTY" / "file.dat", "");
}

// The sample disk as an export leaves it: base.dat, file.dat and dir.dat in
// `folder`, named `name` (code page 932 bytes).
inline void WriteExportedSample(const std::filesystem::path& folder, std::string_view name = kDiskName) {
  WriteBytes(folder / "base.dat", SampleEntryBytes(name));
  WriteBytes(folder / "file.dat", SampleFileBytes());
  WriteBytes(folder / "dir.dat", SampleDirBytes());
}

}  // namespace vu::catalog::fixture
