/*
 * Writes and reads the text form of a catalog change: a version line, an op line, lines of a key
 * word with its values, and a closing checksum line. The encoder escapes values so that a blank or
 * line break inside one is not taken for a separator, and the decoder relies on this when it
 * splits lines and words. Decoding checks the size, first line and checksum, then the single
 * lines, then whether they add up to what the operation needs. The encoder makes no such checks,
 * so an incomplete journal is written without complaint and refused when read.
 */
#include "catalog/journal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "catalog/catalog_store.h"
#include "catalog/wide_file.h"

namespace vu::catalog {
namespace {

constexpr std::string_view kMagic = "catalog-journal 1";

// Bytes of 0x80 and above pass unchanged, so multi-byte text stays as it is. "A B%" becomes
// "A%20B%25".
std::string Escaped(std::string_view s) {
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c == 0x7F || c == '%') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescaped(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Two digits must follow the percent sign: at i = 0, "%41" has size 3 and passes, while "%4"
    // has size 2 and is refused.
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

// A journal line can name just these three files, so a name with a path in it is refused.
bool IsDiskFile(std::string_view name) {
  return name == kFileRecordsFile || name == kDirRecordsFile || name == kWideFile;
}

Status Bad(const std::string& why) {
  return Status::Fail(StoreError::Damaged, std::string(kJournalFile) + ": " + why);
}

template <class T>
bool Number(std::string_view s, T& v, int base = 10) {
  // from_chars can stop early without an error, so the end pointer is compared too: "12x" is
  // refused although 12 was read. A number too large for T fails through ec.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// The words of a line, split at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t start = 0;
  // An empty line gives one empty word, so the caller can always use w[0]. Two blanks in a row
  // give an empty word between them, which counts towards the sizes DecodeJournal tests.
  for (;;) {
    std::size_t sp = line.find(' ', start);
    w.push_back(line.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
    if (sp == std::string_view::npos) break;
    start = sp + 1;
  }
  return w;
}

// A disk name from a journal must be one folder of the data directory.
Status CheckedName(std::string_view field, std::string_view raw, std::string& out, bool temp) {
  if (!Unescaped(raw, out)) return Bad(std::string(field) + " の書き方が壊れています");
  if (Status s = CheckDiskName(out); !s) return Bad(std::string(field) + ": " + s.error);
  // The two kinds of name must not be mixed up: a field for a temporary folder needs the leading
  // ';', and a field for a disk must not have it.
  if (temp != IsTempFolderName(out)) {
    return Bad(std::string(field) + " \"" + Escaped(out) + "\" は" + (temp ? "一時フォルダの名前ではありません" : "一時フォルダの名前です"));
  }
  return Status::Ok();
}

}  // namespace

// These words are part of the file format, written by EncodeJournal and compared by DecodeJournal;
// changing one makes journals already on disk unreadable.
const char* JournalOpName(Journal::Op op) {
  switch (op) {
    case Journal::Op::Install: return "install";
    case Journal::Op::Rename: return "rename";
    case Journal::Op::Delete: return "delete";
    case Journal::Op::DeleteAll: return "delete-all";
    case Journal::Op::Replace: return "replace";
    case Journal::Op::Patch: return "patch";
  }
  return "?";
}

bool IsTempFolderName(std::string_view name) { return !name.empty() && name[0] == ';'; }

std::string EncodeJournal(const Journal& j) {
  std::string out(kMagic);
  out += "\nop ";
  out += JournalOpName(j.op);
  out += '\n';
  auto field = [&](const char* key, const std::string& value) {
    // An empty value gets no line, and the decoder takes a missing line as an empty value.
    if (value.empty()) return;
    out += key;
    out += ' ';
    out += Escaped(value);
    out += '\n';
  };
  field("disk", j.disk);
  field("new", j.new_name);
  field("temp", j.temp);
  for (const auto& p : j.pairs) out += "pair " + Escaped(p.disk) + " " + Escaped(p.temp) + "\n";
  for (const auto& k : j.keep) out += "keep " + Escaped(k) + "\n";
  field("entry", j.entry);
  for (const auto& f : j.files) {
    char buf[32];
    // Padded with zeros because the decoder insists on eight digits.
    std::snprintf(buf, sizeof buf, " %08x", static_cast<unsigned>(f.crc));
    out += "file " + Escaped(f.name) + " " + std::to_string(f.size) + buf + "\n";
  }
  for (const auto& p : j.patches) {
    out += "at " + Escaped(p.file) + " " + std::to_string(p.offset) + " " + Escaped(p.patch) + " " +
           Escaped(p.original) + "\n";
  }
  char sum[24];
  // Covers everything written so far, the last line break included, which is the same range the
  // decoder sums again.
  std::snprintf(sum, sizeof sum, "sum %08x\n", static_cast<unsigned>(Crc32(out)));
  return out + sum;
}

Status DecodeJournal(std::string_view bytes, Journal& result) {
  // Filled here and handed over only whole, so a refused journal leaves
  // nothing half decoded behind.
  result = Journal{};
  Journal out;
  // The shift binds tighter than the comparison, so the limit is 1,048,576 bytes.
  if (bytes.size() > 1 << 20) return Bad("大きすぎます");
  if (bytes.substr(0, kMagic.size() + 1) != std::string(kMagic) + "\n") {
    // These 16 characters are the first line without its number, so a journal with another number
    // gets a message of its own.
    if (bytes.substr(0, 16) == "catalog-journal ") return Bad("知らない版です");
    return Bad("変更記録ではありません");
  }
  // The sum line closes the file and covers everything before it.
  if (bytes.size() < 14 || bytes.back() != '\n') return Bad("途中で切れています");
  // The search skips the final line break and finds the end of the line above the sum line. If
  // there is none, npos + 1 wraps to 0 and the version line is taken for the sum line, which the
  // next test refuses.
  std::size_t sum_at = bytes.rfind('\n', bytes.size() - 2) + 1;
  std::string_view sum_line = bytes.substr(sum_at, bytes.size() - 1 - sum_at);
  std::uint32_t sum = 0;
  if (sum_line.substr(0, 4) != "sum " || sum_line.size() != 12 || !Number(sum_line.substr(4), sum, 16)) {
    return Bad("チェックサムがありません");
  }
  if (Crc32(bytes.substr(0, sum_at)) != sum) return Bad("チェックサムが合いません");

  // The body is empty or ends in a line break, so the find below succeeds on each round and
  // remove_prefix stays in range.
  std::string_view body = bytes.substr(kMagic.size() + 1, sum_at - kMagic.size() - 1);
  bool have_op = false, old_patch = false;
  while (!body.empty()) {
    std::size_t nl = body.find('\n');
    std::string_view line = body.substr(0, nl);
    body.remove_prefix(nl + 1);
    std::vector<std::string_view> w = Words(line);
    const std::string_view key = w[0];
    auto single = [&](std::string& target, bool temp) -> Status {
      // A target that is already filled means the key came twice.
      if (w.size() != 2 || !target.empty()) return Bad(std::string(key) + " の行が壊れています");
      return CheckedName(key, w[1], target, temp);
    };
    Status s;
    // A second op line matches no branch and ends as an unknown line; entry and patch are held to
    // one line in the same way.
    if (key == "op" && w.size() == 2 && !have_op) {
      have_op = true;
      bool known = false;
      for (auto op : {Journal::Op::Install, Journal::Op::Rename, Journal::Op::Delete, Journal::Op::DeleteAll,
                      Journal::Op::Replace, Journal::Op::Patch}) {
        if (w[1] == JournalOpName(op)) {
          out.op = op;
          known = true;
        }
      }
      if (!known) return Bad("知らない操作です: " + std::string(w[1]));
    } else if (key == "disk") {
      s = single(out.disk, false);
    } else if (key == "new") {
      s = single(out.new_name, false);
    } else if (key == "temp") {
      s = single(out.temp, true);
    } else if (key == "pair" && w.size() == 3) {
      Journal::Pair p;
      s = CheckedName("pair", w[1], p.disk, false);
      if (s) s = CheckedName("pair", w[2], p.temp, true);
      // The pair is added even when a name failed, but the test of `s` after the chain returns
      // before `out` is handed over.
      out.pairs.push_back(std::move(p));
    } else if (key == "keep" && w.size() == 2) {
      std::string k;
      s = CheckedName("keep", w[1], k, false);
      out.keep.push_back(std::move(k));
    } else if (key == "entry" && w.size() == 2 && out.entry.empty()) {
      // Just the escaping is checked; the text of the entry is not interpreted here.
      if (!Unescaped(w[1], out.entry)) return Bad("entry の書き方が壊れています");
    } else if (key == "at" && w.size() == 5) {
      Journal::FilePatch p;
      // Old and new bytes must have equal length, so that writing either one at the offset covers
      // the same part of the file.
      if (!Unescaped(w[1], p.file) || !IsDiskFile(p.file) || !Number(w[2], p.offset) || !Unescaped(w[3], p.patch) ||
          !Unescaped(w[4], p.original) || p.patch.empty() || p.patch.size() != p.original.size()) {
        return Bad("at の行が壊れています");
      }
      out.patches.push_back(std::move(p));
    } else if (key == "patch" && w.size() == 3 && !old_patch) {
      // The one line of file.dat that journals of earlier versions wrote.
      old_patch = true;
      Journal::FilePatch p{kFileRecordsFile, 0, {}, {}};
      if (!Number(w[1], p.offset) || !Unescaped(w[2], p.patch) || p.patch.empty()) return Bad("patch の行が壊れています");
      // Goes to the front so that the original line finds it there even when at lines came first.
      // Its original bytes are still empty; if that line is missing, the length test for Patch
      // below refuses the journal.
      out.patches.insert(out.patches.begin(), std::move(p));
    } else if (key == "original" && w.size() == 2 && old_patch && out.patches.front().original.empty()) {
      Journal::FilePatch& p = out.patches.front();
      if (!Unescaped(w[1], p.original) || p.original.empty()) return Bad("original の行が壊れています");
    } else if (key == "file" && w.size() == 4) {
      NewFileSum f;
      if (!Unescaped(w[1], f.name) || !IsDiskFile(f.name) ||
          !Number(w[2], f.size) || w[3].size() != 8 || !Number(w[3], f.crc, 16)) {
        return Bad("file の行が壊れています");
      }
      for (const auto& seen : out.files) {
        // Two sums for one file would leave open which of them holds.
        if (seen.name == f.name) return Bad("file " + f.name + " が 2 回あります");
      }
      out.files.push_back(std::move(f));
    } else {
      return Bad("知らない行です: " + Escaped(line.substr(0, 40)));
    }
    if (!s) return s;
  }
  if (!have_op) return Bad("操作がありません");

  const bool has_disk = !out.disk.empty(), has_new = !out.new_name.empty(), has_temp = !out.temp.empty();
  const bool has_entry = !out.entry.empty();
  if (out.op != Journal::Op::DeleteAll && !out.keep.empty()) return Bad("keep は delete-all だけのものです");
  const bool has_patch = !out.patches.empty();
  if (out.op != Journal::Op::Patch && has_patch) return Bad("at の行は patch だけのものです");
  bool complete = false;
  // Besides the lines it needs, an operation refuses those it has no use for: an install that also
  // has a new line is rejected, not carried out with that line ignored.
  switch (out.op) {
    case Journal::Op::Install:
      complete = has_disk && has_temp && has_entry && !has_new && out.pairs.empty() && out.files.empty();
      break;
    case Journal::Op::Rename:
      complete = has_disk && has_new && !has_temp && !has_entry && out.pairs.empty() && out.files.empty();
      break;
    case Journal::Op::Delete:
      complete = has_disk && has_temp && !has_new && !has_entry && out.pairs.empty() && out.files.empty();
      break;
    case Journal::Op::DeleteAll:
      // Pairs and keep are not tested, so a delete-all with neither is complete.
      complete = !has_disk && !has_new && !has_temp && !has_entry && out.files.empty();
      break;
    case Journal::Op::Replace:
      complete = has_disk && has_entry && !out.files.empty() && !has_new && !has_temp && out.pairs.empty();
      break;
    case Journal::Op::Patch:
      // A few fields and a title at most: a patch changes fields, never a
      // file's size.
      complete = has_disk && !has_entry && out.files.empty() && !has_new && !has_temp && out.pairs.empty() &&
                 has_patch && std::all_of(out.patches.begin(), out.patches.end(), [](const Journal::FilePatch& p) {
                   // The at lines met the first two conditions when they were read; the older
                   // patch line is first compared with its original here. kMaxPatchBytes limits a
                   // single patch, not their sum.
                   return !p.patch.empty() && p.patch.size() == p.original.size() && p.patch.size() <= kMaxPatchBytes;
                 });
      break;
  }
  if (!complete) return Bad(std::string(JournalOpName(out.op)) + " に要る行が揃っていません");
  result = std::move(out);
  return Status::Ok();
}

}  // namespace vu::catalog
