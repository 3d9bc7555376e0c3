/*
 * Encodes a whole disk into the bytes of wide.dat, and checks such bytes before a view reads
 * records from them in place. The bytes are a header, the folder table, the file table and a text
 * area that the records point into by offset and length, with free room at its end. Checking goes
 * through Check: Begin reads the header and folders and deals the files and texts out in shares,
 * the parts sum and check their shares, and Finish joins the sums and hands out the view. A view
 * holds pointers into the caller's bytes, which must outlive it.
 */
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

// Counts are handed out as int, so this is the largest one that can be stored.
constexpr std::uint64_t kMaxCount = 0x7FFFFFFF;

}  // namespace

// Checks the records while it writes them, so after a refusal `out` may hold a half-filled image;
// use it only when the status is Ok.
Status EncodeWideFile(const WideDisk& disk, const LegacyStamp& legacy, std::string& out) {
  const std::uint64_t dirs = disk.dirs.size(), files = disk.files.size();
  if (dirs == 0) return Damaged(kWideFile, "ルートのレコードがありません");
  if (dirs > kMaxCount || files > kMaxCount) return Damaged(kWideFile, "レコードが多すぎます");
  if (disk.TotalBytes < 0 || disk.FreeBytes < 0) return Damaged(kWideFile, "容量が負の値です");
  std::uint64_t text = 0;
  for (const DirRecord& d : disk.dirs) text += d.Name.size();
  for (const FileRecord& f : disk.files) text += f.Name.size() + f.Title.size();
  if (text > 0xFFFFFFFFu) return Damaged(kWideFile, "名前とタイトルが 4 GiB を超えます");
  // Offsets into the text area are 32 bits wide, so the free room shrinks when the texts come near
  // that limit: with 0xFFFFFFF0 bytes of text at most 15 are left for it.
  const std::uint64_t room = std::min<std::uint64_t>(WideFreeRoom(text), 0xFFFFFFFFu - text);

  const std::size_t body_at = kWideHeaderSize;
  const std::size_t files_at = body_at + dirs * kWideDirSize;
  const std::size_t text_at = files_at + files * kWideFileSize;
  out.assign(text_at + text + room, '\0');
  std::size_t t = text_at;
  // Appends a text and points the record's field at it, by offset from the start of the text area
  // and length. Texts thus lie in record order, folders first, which Check::Begin relies on to
  // give each share a run of its own.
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
    // A parent always has a lower number than its child, so following Parent upwards must end at
    // the root, the one record whose Parent is 0 without having a lower one.
    if (n == 0 ? d.Parent != 0 : (d.Parent < 0 || static_cast<std::size_t>(d.Parent) >= n)) {
      return Damaged(kWideFile, where + " の Parent (" + std::to_string(d.Parent) + ") が範囲外です");
    }
    // LastFile is a running end: 2, 2, 5 means files 1 and 2 lie in folder 0, none in folder 1 and
    // 3 to 5 in folder 2. Since it may not fall below the last one, which starts at 0, a negative
    // value is refused before the cast.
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
  // Walks the folders along with the files. It can't run past the last folder, whose LastFile was
  // just found to equal the file count.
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
    // The field has a fixed width: a shorter date is padded with blanks and a longer one is cut.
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
  // The body's sum goes in first and the header's last, because the header's sum covers the 68
  // bytes before it, the body's sum and the stamp among them.
  Put32(out, 48, Crc32(std::string_view(out).substr(kWideHeaderSize)));
  Put32(out, 52, legacy.dirs);
  Put32(out, 56, legacy.files);
  Put32(out, 60, legacy.dir_crc);
  Put32(out, 64, legacy.file_crc);
  Put32(out, 68, Crc32(std::string_view(out).substr(0, 68)));
  return Status::Ok();
}

// Checks the header alone; the length of the text area and the body's sum are left to Check::Begin
// and Check::Finish. `out` is written only when everything here holds.
Status ReadWideHeader(std::string_view bytes, WideHeader& out, std::string_view where) {
  if (bytes.size() < kWideHeaderSize) return Damaged(where, "ヘッダが途中で切れています");
  const char* p = bytes.data();
  if (bytes.substr(0, kWideMagic.size()) != kWideMagic) return Damaged(where, "wide.dat の形式ではありません");
  // Checked before any field is used, so a damaged header is told as such and not as an odd
  // version or count.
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
  Check check;
  if (check.Begin(bytes, 1, where)) check.Part(0);
  return check.Finish(*this);
}

bool WideView::Check::Begin(std::string_view bytes, int parts, std::string_view where) {
  *this = Check();
  where_ = std::string(where);
  base_ = bytes.data();
  shares_.resize(static_cast<std::size_t>(std::max(parts, 1)));
  WideHeader h;
  if (Status s = ReadWideHeader(bytes, h, where); !s) {
    early_ = s;
    return false;
  }
  const char* p = bytes.data();
  const std::uint64_t text = Get64(p + 40);
  const std::uint64_t want = kWideHeaderSize + static_cast<std::uint64_t>(h.dirs) * kWideDirSize +
                             static_cast<std::uint64_t>(h.files) * kWideFileSize + text;
  // The length must match exactly, so a file that was cut short or has something appended is
  // refused before any record is read.
  if (bytes.size() != want) {
    early_ = Damaged(where, bytes.size() < want ? "途中で切れています" : "終わりの後ろに余分なバイトがあります");
    return false;
  }
  want_sum_ = Get32(p + 48);

  WideView& v = view_;
  v.version_ = h.version;
  v.text_ = text;
  v.body_crc_ = want_sum_;
  v.dirs_ = static_cast<std::uint32_t>(h.dirs);
  v.files_ = static_cast<std::uint32_t>(h.files);
  v.total_ = h.TotalBytes;
  v.free_ = h.FreeBytes;
  v.legacy_ = h.legacy;
  v.dirs_at_ = p + kWideHeaderSize;
  v.files_at_ = v.dirs_at_ + static_cast<std::size_t>(v.dirs_) * kWideDirSize;
  v.text_at_ = v.files_at_ + static_cast<std::size_t>(v.files_) * kWideFileSize;
  dirs_sum_ = Crc32(std::string_view(v.dirs_at_, static_cast<std::size_t>(v.dirs_) * kWideDirSize));

  // The folders are few beside the files: checked here, so that every part
  // can find the folder its first file lies in.
  std::uint32_t last_before = 0;
  // A fault is kept rather than returned: Finish tells a wrong checksum first, and for that the
  // parts still have to sum everything.
  for (std::uint32_t n = 0; n < v.dirs_ && dirs_fault_.empty(); ++n) {
    const char* r = v.dir_at(static_cast<int>(n));
    const std::uint32_t parent = Get32(r), last = Get32(r + 4);
    const std::string rec = "フォルダ " + std::to_string(n);
    if (n == 0 ? parent != 0 : parent >= n) {
      dirs_fault_ = rec + " の Parent (" + std::to_string(parent) + ") が範囲外です";
    } else if (last < last_before || last > v.files_) {
      dirs_fault_ = rec + " の LastFile (" + std::to_string(last) + ") が範囲外です";
    } else if (!v.TextInRange(r + 8, dirs_used_)) {
      dirs_fault_ = rec + " の名前が範囲外です";
    }
    last_before = last;
  }
  if (dirs_fault_.empty() && last_before != v.files_) {
    dirs_fault_ = "最後のフォルダの LastFile (" + std::to_string(last_before) + ") がファイル数 (" +
                  std::to_string(v.files_) + ") と違います";
  }

  // Each share's records, and its run of the text area: from where its
  // first record's name begins (the encoder writes the texts in record
  // order, so a share's texts mostly lie in its own run), never before the
  // run of the share before it. The last run ends with the area.
  const std::uint64_t n = shares_.size();
  std::uint64_t text_from = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    Share& share = shares_[i];
    // Shares differ by one record at most: 10 files in 4 shares give 1-2, 3-5, 6-7 and 8-10. With
    // fewer files than shares some are empty, with `to` one below `from`.
    share.from = share.next = static_cast<std::uint32_t>(v.files_ * i / n + 1);
    share.to = static_cast<std::uint32_t>(v.files_ * (i + 1) / n);
    if (i > 0 && share.from <= share.to) {
      // The record hasn't been checked yet, so its offset may be anything. Held between the
      // previous start and the end of the area, the runs still cover the area once, without gap or
      // overlap.
      text_from = std::max(text_from, std::min<std::uint64_t>(Get32(v.file_at(static_cast<int>(share.from)) + 12), text));
    }
    share.text_from = share.text_at = text_from;
    if (i > 0) shares_[i - 1].text_to = text_from;
    // The first folder whose range reaches `from`: LastFile never goes down.
    if (dirs_fault_.empty() && share.from <= share.to) {
      // With LastFile 2, 2, 5 and `from` 3, mid is 1 and its 2 is too low, so lo becomes 2, the
      // folder that holds file 3. The search needs the checked folders, hence the condition above.
      std::uint32_t lo = 0, hi = v.dirs_ - 1;
      while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (Get32(v.dir_at(static_cast<int>(mid)) + 4) < share.from) lo = mid + 1; else hi = mid;
      }
      share.dir = lo;
    }
  }
  shares_.back().text_to = text;
  return true;
}

void WideView::Check::PartRecords(int part, int& from, int& to) const {
  const Share& share = shares_[static_cast<std::size_t>(part)];
  from = static_cast<int>(share.from);
  to = static_cast<int>(share.to);
}

// The bytes at an offset into the file, either in place or copied into `buffer`. A copy lasts
// until the same buffer is used again, so records and texts go through separate ones.
const char* WideView::Check::Fetch(std::uint64_t at, std::size_t n, std::string& buffer) const {
  if (!copy_) return base_ + at;
  if (buffer.size() < n) buffer.resize(n);
  copy_(at, n, buffer.data());
  return buffer.data();
}

std::uint32_t WideView::Check::Sum(std::uint64_t at, std::uint64_t n, std::uint32_t crc) const {
  if (n == 0) return crc;
  if (copy_) return Crc32Copied(copy_, at, n, crc);
  return Crc32(std::string_view(base_ + at, static_cast<std::size_t>(n)), crc);
}

// Checks the share's records from where the last call stopped through `up_to`, and leaves them in
// `run`. When there is nothing new it returns true and leaves `run` as it was. A fault sticks:
// later calls for the part return false. Different parts touch different shares, so they can run
// at once, each with its own Run.
bool WideView::Check::CheckUpTo(int part, int up_to, Run& run) {
  if (!early_ || shares_.empty()) return false;
  Share& share = shares_[static_cast<std::size_t>(part)];
  const std::uint32_t from = share.next;
  const std::uint32_t to = std::min(share.to, static_cast<std::uint32_t>(std::max(up_to, 0)));
  if (!dirs_fault_.empty() || !share.fault.empty() || to < from) return dirs_fault_.empty() && share.fault.empty();
  const std::size_t size = std::size_t{to - from + 1} * kWideFileSize;
  run.view_ = &view_;
  run.first_ = static_cast<int>(from);
  run.records_ = Fetch(RecordAt(from), size, run.record_buffer_);
  run.text_size_ = 0;
  // Summed from the very bytes that are checked below and handed out in `run`, not from a second
  // read. Sum and `next` move on before the check, so that EndPart doesn't sum these records again
  // after a fault.
  share.record_sum = Crc32(std::string_view(run.records_, size), share.record_sum);
  share.next = to + 1;
  const WideView& v = view_;
  // Carried from call to call, so the folders are walked once for the whole share rather than from
  // the start for each run.
  std::uint32_t dir = share.dir;
  for (std::uint32_t i = from; i <= to; ++i) {
    const char* r = run.record(static_cast<int>(i));
    while (Get32(v.dir_at(static_cast<int>(dir)) + 4) < i) ++dir;
    if (Get32(r + 8) != dir || Get64(r) > static_cast<std::uint64_t>(INT64_MAX) || !v.TextInRange(r + 12, share.used) ||
        !v.TextInRange(r + 20, share.used)) {
      share.fault = std::to_string(i) + " 件目のファイルのレコードが壊れています";
      return false;
    }
  }
  share.dir = dir;
  // The share's texts up to the furthest these records lead to.
  const std::uint64_t text_end = std::min(share.used, share.text_to);
  if (text_end > share.text_at) {
    const std::size_t n = static_cast<std::size_t>(text_end - share.text_at);
    run.text_ = Fetch(TextAt(share.text_at), n, run.text_buffer_);
    run.text_from_ = share.text_at;
    run.text_size_ = n;
    share.text_sum = Crc32(std::string_view(run.text_, n), share.text_sum);
    share.text_at = text_end;
  }
  return true;
}

// Sums what CheckUpTo left over: records after a fault, and texts that no record of the share
// reached, such as the free room. Without it the joined sum would be wrong. A second call adds
// nothing, as both positions then stand at the end.
void WideView::Check::EndPart(int part) {
  if (!early_ || shares_.empty()) return;
  Share& share = shares_[static_cast<std::size_t>(part)];
  if (share.next <= share.to) {
    share.record_sum = Sum(RecordAt(share.next), std::uint64_t{share.to - share.next + 1} * kWideFileSize, share.record_sum);
    share.next = share.to + 1;
  }
  share.text_sum = Sum(TextAt(share.text_at), share.text_to - share.text_at, share.text_sum);
  share.text_at = share.text_to;
}

void WideView::Check::Part(int part) {
  // In runs, so that bytes copied out go through buffers of a few records.
  constexpr std::uint32_t kRun = 4096;
  const Share& share = shares_[static_cast<std::size_t>(part)];
  Run run;
  // A share of records 1 to 10000 goes in runs 1-4096, 4097-8192 and 8193-10000; an empty share
  // goes straight to EndPart.
  for (std::uint32_t n = share.from; n <= share.to; n += kRun) {
    if (!CheckUpTo(part, static_cast<int>(std::min(share.to, n + kRun - 1)), run)) break;
  }
  EndPart(part);
}

// Call once EndPart or Part has run for every part. `view` is left empty on any failure, and a
// wrong sum is told before a bad record.
Status WideView::Check::Finish(WideView& view) const {
  view = WideView();
  if (!early_) return early_;
  // The shares' sums joined in the body's order: the folders, every
  // share's records, every share's run of texts.
  std::uint32_t sum = dirs_sum_;
  // All records come before all texts in the file, so the shares are gone through twice. An empty
  // share adds a length of 0: `to` 0 less `from` 1 plus 1.
  for (const Share& share : shares_) {
    sum = Crc32Combine(sum, share.record_sum, std::uint64_t{share.to - share.from + 1} * kWideFileSize);
  }
  for (const Share& share : shares_) sum = Crc32Combine(sum, share.text_sum, share.text_to - share.text_from);
  if (sum != want_sum_) return Damaged(where_, "チェックサムが合いません");
  if (!dirs_fault_.empty()) return Damaged(where_, dirs_fault_);
  // The furthest end of any folder's or file's text; what lies between it and the end of the area
  // is free for new texts.
  std::uint64_t used = dirs_used_;
  for (const Share& share : shares_) {
    if (!share.fault.empty()) return Damaged(where_, share.fault);
    used = std::max(used, share.used);
  }
  view = view_;
  view.text_used_ = used;
  return Status::Ok();
}

// Added in 64 bits, so an offset of 0xFFFFFFFF with length 1 can't wrap round to 0 and pass.
// `used` grows even for a text that is refused, which doesn't matter because no view comes out of
// a failed check.
bool WideView::TextInRange(const char* field, std::uint64_t& used) const {
  const std::uint64_t end = std::uint64_t{Get32(field)} + Get32(field + 4);
  used = std::max(used, end);
  return end <= text_;
}

std::string_view WideView::DirName(int n) const { return Text(dir_at(n) + 8); }
int WideView::Parent(int n) const { return static_cast<int>(Get32(dir_at(n))); }
int WideView::LastFile(int n) const { return static_cast<int>(Get32(dir_at(n) + 4)); }

DirRecord WideView::Dir(int n) const {
  return MakeDirRecord(std::string(DirName(n)), LastFile(n), Parent(n));
}

FileRecord WideView::File(int n) const {
  // Only the date is converted, undoing what the encoder did; name and title are stored as they
  // were given.
  return MakeFileRecord(std::string(FileName(n)), text::Utf8FromCp932(FileDate(n)), DirNo(n), Size(n),
                        std::string(FileTitle(n)));
}

WideDisk WideView::Whole() const { return Head(dir_count(), file_count()); }

// Folders are numbered from 0 and files from 1. Counts beyond the disk's are cut to it, while the
// sizes stay those of the whole disk and a folder's LastFile may point past the files returned.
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
