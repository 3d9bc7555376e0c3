#include "catalog/wide_file.h"

#include "catalog/journal.h"
#include "catalog/le_bytes.h"
#include "platform/text/cp932.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vu::catalog {
namespace {

void Put16(std::string& s, std::size_t at, std::uint32_t v) { le::Put16(s.data() + at, v); }
void Put32(std::string& s, std::size_t at, std::uint32_t v) { le::Put32(s.data() + at, v); }
void Put64(std::string& s, std::size_t at, std::uint64_t v) { le::Put64(s.data() + at, v); }
using le::Get16;
using le::Get32;
using le::Get64;

Status Damaged(std::string_view where, const std::string& what) {
  return Status::Fail(StoreError::Damaged, std::string(where) + ": " + what);
}

constexpr std::uint64_t kMaxCount = 0x7FFFFFFF;

}  // namespace

Status EncodeWideFile(const WideDisk& disk, const LegacyStamp& legacy, std::string& out) {
  const std::uint64_t dirs = disk.dirs.size(), files = disk.files.size();
  if (dirs == 0) return Damaged(kWideFile, "ルートのレコードがありません");
  if (dirs > kMaxCount || files > kMaxCount) return Damaged(kWideFile, "レコードが多すぎます");
  if (disk.TotalBytes < 0 || disk.FreeBytes < 0) return Damaged(kWideFile, "容量が負の値です");
  std::uint64_t text = 0;
  for (const DirRecord& d : disk.dirs) text += d.Name.size();
  for (const FileRecord& f : disk.files) text += f.Name.size() + f.Title.size();
  if (text > 0xFFFFFFFFu) return Damaged(kWideFile, "名前とタイトルが 4 GiB を超えます");
  const std::uint64_t room = std::min<std::uint64_t>(WideFreeRoom(text), 0xFFFFFFFFu - text);

  const std::size_t body_at = kWideHeaderSize;
  const std::size_t files_at = body_at + dirs * kWideDirSize;
  const std::size_t text_at = files_at + files * kWideFileSize;
  out.assign(text_at + text + room, '\0');
  std::size_t t = text_at;
  auto put_text = [&](const std::string& s, std::size_t rec, std::size_t field) {
    Put32(out, rec + field, static_cast<std::uint32_t>(t - text_at));
    Put32(out, rec + field + 4, static_cast<std::uint32_t>(s.size()));
    std::memcpy(out.data() + t, s.data(), s.size());
    t += s.size();
  };

  std::int64_t last_before = 0;
  for (std::size_t n = 0; n < dirs; ++n) {
    const DirRecord& d = disk.dirs[n];
    const std::string where = "フォルダ " + std::to_string(n);
    if (n == 0 ? d.Parent != 0 : (d.Parent < 0 || static_cast<std::size_t>(d.Parent) >= n)) {
      return Damaged(kWideFile, where + " の Parent (" + std::to_string(d.Parent) + ") が範囲外です");
    }
    if (d.LastFile < last_before || static_cast<std::uint64_t>(d.LastFile) > files) {
      return Damaged(kWideFile, where + " の LastFile (" + std::to_string(d.LastFile) + ") が範囲外です");
    }
    last_before = d.LastFile;
    const std::size_t rec = body_at + n * kWideDirSize;
    Put32(out, rec, static_cast<std::uint32_t>(d.Parent));
    Put32(out, rec + 4, static_cast<std::uint32_t>(d.LastFile));
    put_text(d.Name, rec, 8);
  }
  if (static_cast<std::uint64_t>(last_before) != files) {
    return Damaged(kWideFile, "最後のフォルダの LastFile がファイル数と違います");
  }
  std::size_t dir = 0;
  for (std::size_t i = 0; i < files; ++i) {
    const FileRecord& f = disk.files[i];
    while (static_cast<std::size_t>(disk.dirs[dir].LastFile) < i + 1) ++dir;
    if (f.DirNo < 0 || static_cast<std::size_t>(f.DirNo) != dir) {
      return Damaged(kWideFile, std::to_string(i + 1) + " 件目の DirNo (" + std::to_string(f.DirNo) +
                                    ") が " + std::to_string(dir) + " ではありません");
    }
    if (f.Size < 0) return Damaged(kWideFile, std::to_string(i + 1) + " 件目の大きさが負の値です");
    const std::size_t rec = files_at + i * kWideFileSize;
    Put64(out, rec, static_cast<std::uint64_t>(f.Size));
    Put32(out, rec + 8, static_cast<std::uint32_t>(f.DirNo));
    put_text(f.Name, rec, 12);
    put_text(f.Title, rec, 20);
    std::string date = text::Cp932FromUtf8(f.Date);
    date.resize(kDateField, ' ');
    std::memcpy(out.data() + rec + 28, date.data(), kDateField);
  }

  std::memcpy(out.data(), kWideMagic.data(), kWideMagic.size());
  Put16(out, 8, kWideVersion);
  Put16(out, 10, kWideHeaderSize);
  Put16(out, 12, kWideDirSize);
  Put16(out, 14, kWideFileSize);
  Put32(out, 16, static_cast<std::uint32_t>(dirs));
  Put32(out, 20, static_cast<std::uint32_t>(files));
  Put64(out, 24, static_cast<std::uint64_t>(disk.TotalBytes));
  Put64(out, 32, static_cast<std::uint64_t>(disk.FreeBytes));
  Put64(out, 40, text + room);
  Put32(out, 48, Crc32(std::string_view(out).substr(kWideHeaderSize)));
  Put32(out, 52, legacy.dirs);
  Put32(out, 56, legacy.files);
  Put32(out, 60, legacy.dir_crc);
  Put32(out, 64, legacy.file_crc);
  Put32(out, 68, Crc32(std::string_view(out).substr(0, 68)));
  return Status::Ok();
}

Status ReadWideHeader(std::string_view bytes, WideHeader& out, std::string_view where) {
  if (bytes.size() < kWideHeaderSize) return Damaged(where, "ヘッダが途中で切れています");
  const char* p = bytes.data();
  if (bytes.substr(0, kWideMagic.size()) != kWideMagic) return Damaged(where, "wide.dat の形式ではありません");
  if (Get32(p + 68) != Crc32(bytes.substr(0, 68))) return Damaged(where, "ヘッダのチェックサムが合いません");
  const int version = Get16(p + 8);
  if (version < kWideOldestVersion || version > kWideVersion) {
    return Damaged(where, "版 " + std::to_string(version) + " には対応していません");
  }
  if (Get16(p + 10) != kWideHeaderSize || Get16(p + 12) != kWideDirSize || Get16(p + 14) != kWideFileSize) {
    return Damaged(where, "レコードの大きさがこの版のものではありません");
  }
  const std::uint64_t dirs = Get32(p + 16), files = Get32(p + 20);
  const std::uint64_t total = Get64(p + 24), free = Get64(p + 32);
  if (dirs < 1 || dirs > kMaxCount || files > kMaxCount) return Damaged(where, "レコード数が範囲外です");
  if (total > static_cast<std::uint64_t>(INT64_MAX) || free > static_cast<std::uint64_t>(INT64_MAX)) {
    return Damaged(where, "容量が範囲外です");
  }
  out.version = version;
  out.dirs = static_cast<int>(dirs);
  out.files = static_cast<int>(files);
  out.TotalBytes = static_cast<std::int64_t>(total);
  out.FreeBytes = static_cast<std::int64_t>(free);
  out.legacy = {Get32(p + 52), Get32(p + 56), Get32(p + 60), Get32(p + 64)};
  return Status::Ok();
}

Status WideView::Open(std::string_view bytes, std::string_view where) {
  *this = WideView();
  WideHeader h;
  if (Status s = ReadWideHeader(bytes, h, where); !s) return s;
  const char* p = bytes.data();
  const std::uint64_t text = Get64(p + 40);
  const std::uint64_t want = kWideHeaderSize + static_cast<std::uint64_t>(h.dirs) * kWideDirSize +
                             static_cast<std::uint64_t>(h.files) * kWideFileSize + text;
  if (bytes.size() < want) return Damaged(where, "途中で切れています");
  if (bytes.size() > want) return Damaged(where, "終わりの後ろに余分なバイトがあります");
  if (Get32(p + 48) != Crc32(bytes.substr(kWideHeaderSize))) return Damaged(where, "チェックサムが合いません");

  version_ = h.version;
  text_ = text;
  body_crc_ = Get32(p + 48);
  dirs_ = static_cast<std::uint32_t>(h.dirs);
  files_ = static_cast<std::uint32_t>(h.files);
  total_ = h.TotalBytes;
  free_ = h.FreeBytes;
  legacy_ = h.legacy;
  dirs_at_ = p + kWideHeaderSize;
  files_at_ = dirs_at_ + static_cast<std::size_t>(dirs_) * kWideDirSize;
  text_at_ = files_at_ + static_cast<std::size_t>(files_) * kWideFileSize;

  std::uint64_t used = 0;
  auto text_ok = [&](const char* field) {
    const std::uint64_t end = std::uint64_t{Get32(field)} + Get32(field + 4);
    used = std::max(used, end);
    return end <= text;
  };
  std::uint32_t last_before = 0;
  for (std::uint32_t n = 0; n < dirs_; ++n) {
    const char* r = dir_at(static_cast<int>(n));
    const std::uint32_t parent = Get32(r), last = Get32(r + 4);
    const std::string rec = "フォルダ " + std::to_string(n);
    if (n == 0 ? parent != 0 : parent >= n) {
      *this = WideView();
      return Damaged(where, rec + " の Parent (" + std::to_string(parent) + ") が範囲外です");
    }
    if (last < last_before || last > files_) {
      *this = WideView();
      return Damaged(where, rec + " の LastFile (" + std::to_string(last) + ") が範囲外です");
    }
    if (!text_ok(r + 8)) {
      *this = WideView();
      return Damaged(where, rec + " の名前が範囲外です");
    }
    last_before = last;
  }
  if (last_before != files_) {
    *this = WideView();
    return Damaged(where, "最後のフォルダの LastFile (" + std::to_string(last_before) + ") がファイル数 (" +
                              std::to_string(files_) + ") と違います");
  }
  std::uint32_t dir = 0;
  for (std::uint32_t i = 1; i <= files_; ++i) {
    const char* r = file_at(static_cast<int>(i));
    while (Get32(dir_at(static_cast<int>(dir)) + 4) < i) ++dir;
    if (Get32(r + 8) != dir || Get64(r) > static_cast<std::uint64_t>(INT64_MAX) || !text_ok(r + 12) ||
        !text_ok(r + 20)) {
      *this = WideView();
      return Damaged(where, std::to_string(i) + " 件目のファイルのレコードが壊れています");
    }
  }
  text_used_ = used;
  return Status::Ok();
}

// Held to the text area: a title written in place while the file is
// mapped here (catalog_changes.h's patches) must not lead outside it, even
// when its two fields are read half old, half new.
std::string_view WideView::Text(const char* at) const {
  const std::uint64_t off = std::min<std::uint64_t>(Get32(at), text_);
  return std::string_view(text_at_ + off, std::min<std::uint64_t>(Get32(at + 4), text_ - off));
}

std::string_view WideView::DirName(int n) const { return Text(dir_at(n) + 8); }
int WideView::Parent(int n) const { return static_cast<int>(Get32(dir_at(n))); }
int WideView::LastFile(int n) const { return static_cast<int>(Get32(dir_at(n) + 4)); }
std::string_view WideView::FileName(int n) const { return Text(file_at(n) + 12); }
std::string_view WideView::FileTitle(int n) const { return Text(file_at(n) + 20); }
std::string_view WideView::FileDate(int n) const { return std::string_view(file_at(n) + 28, kDateField); }
int WideView::DirNo(int n) const { return static_cast<int>(Get32(file_at(n) + 8)); }
std::int64_t WideView::Size(int n) const { return static_cast<std::int64_t>(Get64(file_at(n))); }

DirRecord WideView::Dir(int n) const {
  return MakeDirRecord(std::string(DirName(n)), LastFile(n), Parent(n));
}

FileRecord WideView::File(int n) const {
  return MakeFileRecord(std::string(FileName(n)), text::Utf8FromCp932(FileDate(n)), DirNo(n), Size(n),
                        std::string(FileTitle(n)));
}

WideDisk WideView::Whole() const { return Head(dir_count(), file_count()); }

WideDisk WideView::Head(int dirs, int files) const {
  dirs = std::clamp(dirs, 0, dir_count());
  files = std::clamp(files, 0, file_count());
  WideDisk d;
  d.TotalBytes = total_;
  d.FreeBytes = free_;
  d.dirs.reserve(static_cast<std::size_t>(dirs));
  for (int n = 0; n < dirs; ++n) d.dirs.push_back(Dir(n));
  d.files.reserve(static_cast<std::size_t>(files));
  for (int n = 1; n <= files; ++n) d.files.push_back(File(n));
  return d;
}

}  // namespace vu::catalog
