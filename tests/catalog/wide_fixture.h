// A wide disk written byte by byte from the layout table of wide.dat and
// the record files' tables, with its legacy view worked out here by hand,
// so that no reader is tested against what its own writer produced.
//
// Disk "WIDE" (drive d:): 2,100 folders besides the root, 40,000 files.
//   root          10 files: ß.txt, ǅ.txt, a 3 GiB BIG.ISO, a name of 200
//                 bytes, r4.txt .. r9.txt
//   folder n      "D" and n in four digits; under the root for n <= 50,
//                 else under folder n / 2; 19 files "f<n>_<i>.txt" (i from
//                 1), folder 2100 90 more; f1_1.txt has the title
//                 ソフトの一覧
// Folder n's LastFile is 10 + 19 n (40,000 for the last), so the legacy
// view keeps folders 0..1724 and files 1..32,766.
#pragma once

#include "tests/catalog/catalog_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vu::catalog::fixture::wide {

inline constexpr int kDirs = 2100;  // besides the root
inline constexpr int kFiles = 40000;
inline constexpr int kLegacyDirs = 1724;
inline constexpr int kLegacyFiles = 32766;
inline constexpr std::int64_t kBigSize = 3LL << 30;
inline constexpr std::int64_t kTotal = 500LL << 30;
inline constexpr std::int64_t kFree = 7LL << 30;
inline const std::string kLongName = std::string(196, 'L') + ".txt";  // 200 bytes
inline constexpr const char* kTitle = "ソフトの一覧";
inline constexpr const char* kTitleCp932 = "\x83\x5c\x83\x74\x83\x67\x82\xcc\x88\xea\x97\x97";

struct File {
  std::string name;  // UTF-8
  std::string legacy_name;  // as code page 932 keeps it (cut, "?")
  int name_chars = 0;
  std::string title;
  std::int64_t size = 0;
  int dir = 0;
};
struct Dir {
  std::string name;
  int parent = 0;
  int last_file = 0;
};

inline int LastFileOf(int n) { return n == kDirs ? kFiles : 10 + 19 * n; }

inline std::vector<Dir> Dirs() {
  std::vector<Dir> out{{"d:", 0, 10}};
  for (int n = 1; n <= kDirs; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "D%04d", n);
    out.push_back({name, n <= 50 ? 0 : n / 2, LastFileOf(n)});
  }
  return out;
}

inline std::vector<File> Files() {
  std::vector<File> out;
  out.push_back({"ß.txt", "?.txt", 5, "", 11, 0});
  out.push_back({"ǅ.txt", "?.txt", 5, "", 12, 0});
  out.push_back({"BIG.ISO", "BIG.ISO", 7, "", kBigSize, 0});
  out.push_back({kLongName, kLongName.substr(0, 150), 200, "", 14, 0});
  for (int i = 4; i <= 9; ++i) out.push_back({"r" + std::to_string(i) + ".txt", "", 0, "", i, 0});
  for (int n = 1; n <= kDirs; ++n) {
    const int before = n == 1 ? 10 : LastFileOf(n - 1);
    for (int i = 1; i <= LastFileOf(n) - before; ++i) {
      out.push_back({"f" + std::to_string(n) + "_" + std::to_string(i) + ".txt", "", 0,
                     n == 1 && i == 1 ? kTitle : "", 1000 + i, n});
    }
  }
  for (File& f : out) {
    if (f.legacy_name.empty()) f.legacy_name = f.name;
    if (f.name_chars == 0) f.name_chars = static_cast<int>(f.name.size());
  }
  return out;
}

// CRC-32 (the zlib polynomial), bit by bit: slow and independent.
inline std::uint32_t Crc(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline std::string LegacyDirBytes() {
  std::string out;
  for (const Dir& d : Dirs()) {
    if (out.size() / 156 > static_cast<std::size_t>(kLegacyDirs)) break;
    std::string rec = DirRecordBytes(d.name, static_cast<int>(d.name.size()), d.last_file, d.parent);
    if (out.empty()) Put(rec, 134, "+VuWide wide.dat");
    out += rec;
  }
  return out;
}

inline std::string LegacyFileBytes() {
  std::string out;
  const auto files = Files();
  for (int i = 0; i < kLegacyFiles; ++i) {
    const File& f = files[static_cast<std::size_t>(i)];
    const bool titled = !f.title.empty();
    out += FileRecordBytes(f.legacy_name, f.name_chars, titled ? kTitleCp932 : "", titled ? 6 : 0, "97/05/12",
                           f.dir, static_cast<std::int32_t>(std::min<std::int64_t>(f.size, 0x7FFFFFFF)));
  }
  return out;
}

// `gap`: bytes no record points at before the first text (a file the
// encoder would not write, though a sound one). Version 2 ends the text
// area with the free room the layout gives (text / 32 + 4096 zero bytes);
// version 1 has none.
inline std::string WideBytes(const std::string& legacy_files, const std::string& legacy_dirs, std::size_t gap = 0,
                             int version = 2) {
  const auto dirs = Dirs();
  const auto files = Files();
  std::string recs, text(gap, '\0');
  auto put_text = [&](std::string& rec, std::size_t at, const std::string& s) {
    PutInt(rec, at, 4, static_cast<std::int64_t>(text.size()));
    PutInt(rec, at + 4, 4, static_cast<std::int64_t>(s.size()));
    text += s;
  };
  for (const Dir& d : dirs) {
    std::string rec(16, '\0');
    PutInt(rec, 0, 4, d.parent);
    PutInt(rec, 4, 4, d.last_file);
    put_text(rec, 8, d.name);
    recs += rec;
  }
  for (const File& f : files) {
    std::string rec(40, '\0');
    PutInt(rec, 0, 8, f.size);
    PutInt(rec, 8, 4, f.dir);
    put_text(rec, 12, f.name);
    put_text(rec, 20, f.title);
    Put(rec, 28, "97/05/12");
    recs += rec;
  }
  if (version == 2) text.append(text.size() / 32 + 4096, '\0');
  const std::string body = recs + text;
  std::string h(72, '\0');
  Put(h, 0, std::string("VuWide\r\n", 8));
  PutInt(h, 8, 2, version);
  PutInt(h, 10, 2, 72);
  PutInt(h, 12, 2, 16);
  PutInt(h, 14, 2, 40);
  PutInt(h, 16, 4, kDirs + 1);
  PutInt(h, 20, 4, kFiles);
  PutInt(h, 24, 8, kTotal);
  PutInt(h, 32, 8, kFree);
  PutInt(h, 40, 8, static_cast<std::int64_t>(text.size()));
  PutInt(h, 48, 4, Crc(body));
  PutInt(h, 52, 4, kLegacyDirs + 1);
  PutInt(h, 56, 4, kLegacyFiles);
  PutInt(h, 60, 4, Crc(legacy_dirs));
  PutInt(h, 64, 4, Crc(legacy_files));
  PutInt(h, 68, 4, Crc(std::string_view(h).substr(0, 68)));
  return h + body;
}

inline std::string EntryBytes(std::string_view name = "WIDE") {
  return IndexEntryBytes(name, kLegacyDirs, kLegacyFiles, 0x7FFFFFFF, 0x7FFFFFFF, "HDD", "2026/12/21");
}

// The three files of the disk, made once per test run.
struct Bytes {
  std::string files, dirs, wide;
};
inline const Bytes& DiskBytes() {
  static const Bytes b = [] {
    Bytes out{LegacyFileBytes(), LegacyDirBytes(), {}};
    out.wide = WideBytes(out.files, out.dirs);
    return out;
  }();
  return b;
}

// The disk in `data_dir`'s catalog, with the sample disks of
// catalog_fixture.h beside it when `with_sample`.
inline void WriteWideDisk(const std::filesystem::path& data_dir, bool with_sample = false) {
  const Bytes& b = DiskBytes();
  WriteBytes(data_dir / "WIDE" / "file.dat", b.files);
  WriteBytes(data_dir / "WIDE" / "dir.dat", b.dirs);
  WriteBytes(data_dir / "WIDE" / "wide.dat", b.wide);
  std::string index = EntryBytes();
  if (with_sample) {
    WriteSampleDisk(data_dir);
    index = ReadBytes(data_dir / "filebase.dat") + index;
  }
  WriteBytes(data_dir / "filebase.dat", index);
}

}  // namespace vu::catalog::fixture::wide
