// The change journal's text: every operation round-trips with any name a
// disk can have, and every damaged or hostile file is refused whole.
#include "catalog/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vu::catalog {
namespace {

// `body` closed with its sum line, as a writer would close it.
std::string Sealed(const std::string& body) {
  char sum[24];
  std::snprintf(sum, sizeof sum, "sum %08x\n", static_cast<unsigned>(Crc32(body)));
  return body + sum;
}

// The common CRC-32 (as zip and PNG use it): its check values pin the sums
// of journals already on disks.
TEST(Journal, SumIsTheCommonCrc32) {
  std::string all;  // every byte value, many times over, and a tail
  for (int i = 0; i < 40 * 256; ++i) all += static_cast<char>(i % 256);
  all += "xyz";
  const struct {
    std::string_view bytes;
    std::uint32_t crc;
  } cases[] = {
      {"", 0u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {all, 0x5E2B91F0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc32(c.bytes), c.crc) << c.bytes.substr(0, 16);
    // Run on over pieces, an empty one among them: a view with no bytes
    // (and no pointer) leaves the sum as it was.
    const std::size_t cut = c.bytes.size() / 3;
    std::uint32_t crc = Crc32(c.bytes.substr(0, cut));
    crc = Crc32(std::string_view{}, crc);
    crc = Crc32("", crc);
    EXPECT_EQ(Crc32(c.bytes.substr(cut), crc), c.crc) << c.bytes.substr(0, 16);
  }
}

// One bit at a time, straight from the polynomial: what every faster way
// of taking the sum must agree with, at every length and alignment.
std::uint32_t BitwiseCrc32(std::string_view bytes) {
  std::uint32_t crc = ~0u;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

std::string Noise(std::size_t size) {
  std::string noise(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return noise;
}

TEST(Journal, SumsAgreeWithTheBitwiseSumAtEveryLengthAndSplit) {
  const std::string noise = Noise(5000);
  for (std::size_t start : {0u, 1u, 7u, 15u}) {
    for (std::size_t len = 0; len + start <= 700; ++len) {
      const std::string_view piece = std::string_view(noise).substr(start, len);
      ASSERT_EQ(Crc32(piece), BitwiseCrc32(piece)) << start << " " << len;
    }
  }
  const std::string_view all(noise);
  const std::uint32_t whole = BitwiseCrc32(all);
  for (std::size_t cut : {0u, 1u, 63u, 64u, 65u, 100u, 4095u, 4999u}) {
    EXPECT_EQ(Crc32(all.substr(cut), Crc32(all.substr(0, cut))), whole) << cut;
  }
}

// A record file of megabytes, whole and in the pieces a replacement hands
// over one after the other.
TEST(Journal, SumsOfMegabytesAgreeWithTheBitwiseSum) {
  const std::string noise = Noise((3 << 20) + 5);
  const std::string_view all(noise);
  const std::uint32_t whole = BitwiseCrc32(all);
  EXPECT_EQ(Crc32(all), whole);
  std::uint32_t crc = 0;
  for (std::size_t at = 0; at < all.size(); at += 65537) crc = Crc32(all.substr(at, 65537), crc);
  EXPECT_EQ(crc, whole);
}

TEST(Journal, WritesOneFieldALineClosedByTheSum) {
  Journal j;
  j.op = Journal::Op::Rename;
  j.disk = "GAMES";
  j.new_name = "GAMES 2%";
  EXPECT_EQ(EncodeJournal(j), Sealed("catalog-journal 1\nop rename\ndisk GAMES\nnew GAMES%202%25\n"));
}

TEST(Journal, EveryOperationRoundTrips) {
  // Blanks, "%", control bytes, DEL, code page 932 and UTF-8 bytes.
  const std::string odd = std::string("A B%20\t\r\n\x01\x7F") + "\x83\x5c\x83\x74\x83\x67" + "ソフト";
  const std::string entry = "GAMES\r\n 3 \r\n 4 \r\n 1457664 \r\n 0 \r\nFD\r\n1997/05/12\r\n";
  std::vector<Journal> journals(7);
  journals[0].op = Journal::Op::Install;
  journals[0].disk = odd;
  journals[0].temp = ";new;12-0;" + odd;
  journals[0].entry = entry;
  journals[1].op = Journal::Op::Rename;
  journals[1].disk = odd;
  journals[1].new_name = "%%%";
  journals[2].op = Journal::Op::Delete;
  journals[2].disk = "X";
  journals[2].temp = ";old;12-1;X";
  journals[3].op = Journal::Op::DeleteAll;
  journals[3].pairs = {{"A", ";old;1-0;A"}, {odd, ";old;1-1;" + odd}};
  journals[3].keep = {"KEEP ME", "\x83\x5c"};
  journals[4].op = Journal::Op::DeleteAll;  // nothing listed: an empty index
  journals[5].op = Journal::Op::Replace;
  journals[5].disk = odd;
  journals[5].entry = entry;
  journals[5].files = {{"file.dat", 330u * 32767u, 0xDEADBEEFu}, {"dir.dat", 0, 0}};
  journals[6].op = Journal::Op::Patch;  // a title: any bytes, old and new, in two files
  journals[6].disk = odd;
  const std::string title = std::string("\0\0 \xFF%\n", 6) + odd;
  journals[6].patches = {{"wide.dat", 1u << 31, title, std::string(title.size(), '\0')},
                         {"wide.dat", 0, "VuWide", "vuwide"},
                         {"file.dat", 330u * 32766u + 152u, title, std::string(title.size(), ' ')}};
  for (const Journal& j : journals) {
    SCOPED_TRACE(JournalOpName(j.op));
    const std::string bytes = EncodeJournal(j);
    // One field a line: no name may add a line or a blank of its own.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.find('\t'), std::string::npos);
    Journal back;
    Status s = DecodeJournal(bytes, back);
    ASSERT_TRUE(s) << s.error << "\n" << bytes;
    EXPECT_EQ(back, j);
  }
}

TEST(Journal, RefusesDamagedAndHostileFiles) {
  const std::string rename = "catalog-journal 1\nop rename\ndisk GAMES\nnew NEW\n";
  const std::string good = Sealed(rename);
  std::string flipped = good;
  flipped[25] ^= 0x01;  // inside "disk GAMES"
  std::string wrong_sum = good;
  wrong_sum[wrong_sum.size() - 2] = wrong_sum[wrong_sum.size() - 2] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "変更記録ではありません"},
      {"not a journal", Sealed("something else\n"), "変更記録ではありません"},
      {"another version", Sealed("catalog-journal 2\nop rename\ndisk GAMES\nnew NEW\n"), "知らない版です"},
      {"wrong sum", wrong_sum, "チェックサムが合いません"},
      {"a flipped byte", flipped, "チェックサムが合いません"},
      {"cut short", good.substr(0, good.size() - 5), "途中で切れています"},
      {"cut at a line end", rename, "チェックサムがありません"},
      {"sum not last", good + "op rename\n", "チェックサムがありません"},
      {"unknown op", Sealed("catalog-journal 1\nop move\ndisk GAMES\nnew NEW\n"), "知らない操作です: move"},
      {"no op", Sealed("catalog-journal 1\ndisk GAMES\n"), "操作がありません"},
      {"unknown line", Sealed(rename + "owner me\n"), "知らない行です: owner%20me"},
      {"line with CR", Sealed("catalog-journal 1\r\nop rename\r\ndisk GAMES\r\nnew NEW\r\n"), "知らない版です"},
      {"field twice", Sealed(rename + "disk OTHER\n"), "disk の行が壊れています"},
      {"blank after a name", Sealed("catalog-journal 1\nop rename\ndisk GAMES \nnew NEW\n"), "disk の行が壊れています"},
      {"disk with /", Sealed("catalog-journal 1\nop rename\ndisk ../GAMES\nnew NEW\n"), "/ を含んでいます"},
      {"escaped /", Sealed("catalog-journal 1\nop rename\ndisk GAMES\nnew a%2Fb\n"), "/ を含んでいます"},
      {"disk ..", Sealed("catalog-journal 1\nop rename\ndisk ..\nnew NEW\n"), ". と .. は使えません"},
      {"escaped NUL", Sealed("catalog-journal 1\nop rename\ndisk A%00\nnew NEW\n"), "NUL"},
      {"broken escape", Sealed("catalog-journal 1\nop rename\ndisk A%4\nnew NEW\n"), "書き方が壊れています"},
      {"temp without ;", Sealed("catalog-journal 1\nop delete\ndisk GAMES\ntemp old-GAMES\n"),
       "一時フォルダの名前ではありません"},
      {"disk with ;", Sealed("catalog-journal 1\nop rename\ndisk ;new;1-0;GAMES\nnew NEW\n"), "一時フォルダの名前です"},
      {"pair with a disk temp", Sealed("catalog-journal 1\nop delete-all\npair A B\n"),
       "一時フォルダの名前ではありません"},
      {"keep outside delete-all", Sealed(rename + "keep A\n"), "keep は delete-all だけのものです"},
      {"rename without new", Sealed("catalog-journal 1\nop rename\ndisk GAMES\n"), "rename に要る行が揃っていません"},
      {"install without entry", Sealed("catalog-journal 1\nop install\ndisk GAMES\ntemp ;new;1-0;GAMES\n"),
       "install に要る行が揃っていません"},
      {"delete with new", Sealed("catalog-journal 1\nop delete\ndisk GAMES\ntemp ;old;1-0\nnew X\n"),
       "delete に要る行が揃っていません"},
      {"delete-all with disk", Sealed("catalog-journal 1\nop delete-all\ndisk GAMES\n"),
       "delete-all に要る行が揃っていません"},
      {"replace without files", Sealed("catalog-journal 1\nop replace\ndisk GAMES\nentry X\n"),
       "replace に要る行が揃っていません"},
      {"patch without the old bytes", Sealed("catalog-journal 1\nop patch\ndisk GAMES\npatch 152 ab\n"),
       "patch に要る行が揃っていません"},
      {"patch of another size", Sealed("catalog-journal 1\nop patch\ndisk GAMES\npatch 152 ab\noriginal abc\n"),
       "patch に要る行が揃っていません"},
      {"patch in a rename", Sealed(rename + "at file.dat 1 a b\n"), "at の行は patch だけのものです"},
      {"old patch in a rename", Sealed(rename + "patch 1 a\noriginal b\n"), "at の行は patch だけのものです"},
      {"patch outside the folder", Sealed("catalog-journal 1\nop patch\ndisk GAMES\nat ../file.dat 1 a b\n"),
       "at の行が壊れています"},
      {"patch run of two sizes", Sealed("catalog-journal 1\nop patch\ndisk GAMES\nat wide.dat 1 a bc\n"),
       "at の行が壊れています"},
      {"patch run too long",
       Sealed("catalog-journal 1\nop patch\ndisk GAMES\nat wide.dat 1 " + std::string(20000, 'a') + " " +
              std::string(20000, 'b') + "\n"),
       "patch に要る行が揃っていません"},
      {"file other than the records",
       Sealed("catalog-journal 1\nop replace\ndisk GAMES\nentry X\nfile filebase.dat 10 00000000\n"),
       "file の行が壊れています"},
      {"file outside the folder",
       Sealed("catalog-journal 1\nop replace\ndisk GAMES\nentry X\nfile ../file.dat 10 00000000\n"),
       "file の行が壊れています"},
      {"file size not a number",
       Sealed("catalog-journal 1\nop replace\ndisk GAMES\nentry X\nfile file.dat -1 00000000\n"),
       "file の行が壊れています"},
      {"file named twice",
       Sealed("catalog-journal 1\nop replace\ndisk GAMES\nentry X\nfile file.dat 0 00000000\nfile file.dat 330 "
              "00000001\n"),
       "file file.dat が 2 回あります"},
      {"too large", Sealed(rename + std::string(1 << 20, 'x') + "\n"), "大きすぎます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Journal j;
    j.disk = "left from before";
    Status s = DecodeJournal(c.bytes, j);
    EXPECT_EQ(s.kind, StoreError::Damaged);
    EXPECT_NE(s.error.find(c.reason), std::string::npos) << s.error;
    EXPECT_EQ(s.error.rfind("catalog;journal: ", 0), 0u) << s.error;  // names the file
    EXPECT_EQ(j, Journal{});  // nothing decoded, not even the lines before the fault
  }
  Journal j;
  ASSERT_TRUE(DecodeJournal(good, j));  // the file the faults were made from is whole
  EXPECT_EQ(j.new_name, "NEW");
}

// A title's journal left by an earlier version, one run of file.dat on two
// lines, is still finished or undone.
TEST(Journal, ReadsTheOldFormOfAPatch) {
  Journal j;
  ASSERT_TRUE(DecodeJournal(Sealed("catalog-journal 1\nop patch\ndisk GAMES\npatch 152 ab%20\noriginal xyz\n"), j));
  ASSERT_EQ(j.patches.size(), 1u);
  EXPECT_EQ(j.patches[0], (Journal::FilePatch{"file.dat", 152, "ab ", "xyz"}));
}

}  // namespace
}  // namespace vu::catalog
