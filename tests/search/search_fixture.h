// Catalogs for the search tests, written byte by byte from the record
// layouts (catalog_fixture.h): disks described by their directories and
// files, texts given as code page 932 bytes, and a run of a search to its
// end.
#pragma once

#include "tests/catalog/catalog_fixture.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "search/search_types.h"

namespace vu::search::fixture {

using catalog::fixture::DirRecordBytes;
using catalog::fixture::FileRecordBytes;
using catalog::fixture::IndexEntryBytes;
using catalog::fixture::TempDir;
using catalog::fixture::WriteBytes;

struct FixtureFile {
  std::string name;   // code page 932
  int dir = 0;        // directory number
  std::string title;  // code page 932, "" for none
};

struct FixtureDisk {
  std::string name;                          // ASCII or code page 932; also the folder name
  std::vector<std::pair<std::string, int>> dirs;  // directories 1, 2, ...: name and parent
  std::vector<FixtureFile> files;            // grouped by directory, in directory order
};

// Characters in a code page 932 text (a lead byte and its trail are one).
inline int Chars(std::string_view cp932) {
  int n = 0;
  for (std::size_t i = 0; i < cp932.size(); ++n) {
    const auto b = static_cast<unsigned char>(cp932[i]);
    i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < cp932.size() ? 2 : 1;
  }
  return n;
}

inline std::string FileBytes(const FixtureFile& f) {
  return FileRecordBytes(f.name, Chars(f.name), f.title, Chars(f.title), "97/05/12", f.dir, 100);
}

// The disk's folder with both record files; `folder` is its name on the
// file system (the UTF-8 of the index name). Returns its index entry.
inline std::string WriteDisk(const std::filesystem::path& data, const FixtureDisk& d, const std::string& folder) {
  std::string dir_bytes, file_bytes;
  const int dirs = static_cast<int>(d.dirs.size());
  for (int n = 0; n <= dirs; ++n) {
    int last = 0;
    for (std::size_t i = 0; i < d.files.size(); ++i) {
      if (d.files[i].dir <= n) last = static_cast<int>(i) + 1;
    }
    if (n == 0) {
      dir_bytes += DirRecordBytes("a:", 2, last, 0);
    } else {
      const auto& [name, parent] = d.dirs[static_cast<std::size_t>(n - 1)];
      dir_bytes += DirRecordBytes(name, Chars(name), last, parent);
    }
  }
  for (const auto& f : d.files) file_bytes += FileBytes(f);
  WriteBytes(data / folder / "dir.dat", dir_bytes);
  WriteBytes(data / folder / "file.dat", file_bytes);
  return IndexEntryBytes(d.name, dirs, static_cast<int>(d.files.size()), 1457664, 0, "FD", "1997/05/12");
}

// Disks of ASCII names: the index in the order given.
inline void WriteCatalog(const std::filesystem::path& data, const std::vector<FixtureDisk>& disks) {
  std::string index;
  for (const auto& d : disks) index += WriteDisk(data, d, d.name);
  WriteBytes(data / "filebase.dat", index);
}

inline std::vector<SearchDisk> DisksOf(const std::vector<FixtureDisk>& disks) {
  std::vector<SearchDisk> out;
  for (const auto& d : disks) out.push_back({d.name, static_cast<int>(d.files.size())});
  return out;
}

// Random disks R0, R1, ... (1 to `max_disks`), each with up to `max_dirs`
// directories, each under a random earlier one, and fewer than
// `max_files` records made by `record(rng, dirs)`. Their directory numbers
// need not come in order: the searches follow DirNo and Parent only.
template <class Record>
std::vector<SearchDisk> WriteRandomDisks(const std::filesystem::path& data, std::mt19937& rng, int max_disks,
                                         int max_dirs, int max_files, Record record) {
  std::vector<SearchDisk> disks;
  const int count = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_disks));
  for (int d = 0; d < count; ++d) {
    const std::string name = "R" + std::to_string(d);
    const int dirs = static_cast<int>(rng() % static_cast<unsigned>(max_dirs + 1));
    std::string dir_bytes = DirRecordBytes("a:", 2, 0, 0);
    for (int i = 1; i <= dirs; ++i) dir_bytes += DirRecordBytes("D" + std::to_string(i), 2, 0, static_cast<int>(rng() % i));
    const int files = static_cast<int>(rng() % static_cast<unsigned>(max_files));
    std::string file_bytes;
    for (int i = 0; i < files; ++i) file_bytes += record(rng, dirs);
    WriteBytes(data / name / "dir.dat", dir_bytes);
    WriteBytes(data / name / "file.dat", file_bytes);
    disks.push_back({name, files});
  }
  return disks;
}

// Steps a search (NameSearch or DuplicateSearch) to its end.
template <class Search>
std::vector<SearchRow> RunToEnd(Search& s) {
  std::vector<SearchRow> rows;
  for (int guard = 0; guard < 1000000; ++guard) {
    SearchStep step = s.Step(SIZE_MAX, std::chrono::milliseconds(20));
    rows.insert(rows.end(), step.rows.begin(), step.rows.end());
    if (step.finished) return rows;
  }
  ADD_FAILURE() << "the search did not end";
  return rows;
}

// "name|disk|directory|title" per row, to compare whole rows in one look.
inline std::vector<std::string> Lines(const std::vector<SearchRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name + "|" + r.disk + "|" + r.directory + "|" + r.title);
  return out;
}

}  // namespace vu::search::fixture
