// The pieces under the entry point: CRC-16, the command-line parser, the
// path splitting of stored names, the header writer read back by the
// reader, and the -lh5- encoder decoded by lhasa.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/unlha/test_util.h"
#include "unlha/command_line.h"
#include "unlha/crc16.h"
#include "unlha/header_reader.h"
#include "unlha/header_writer.h"
#include "unlha/lh5_block_writer.h"
#include "unlha/lh5_encoder.h"
#include "unlha/member_decoder.h"

namespace vu::unlha {
namespace {

using testing::RandomBytes;
using testing::SampleText;

TEST(Crc16, KnownValues) {
  struct { std::string in; uint16_t crc; } cases[] = {
      {"", 0x0000}, {"123456789", 0xBB3D}, {"a", 0xE8C1}, {std::string(1000, 'x'), Crc16(0, std::string(1000, 'x').data(), 1000)}};
  for (const auto& c : cases) EXPECT_EQ(Crc16(0, c.in.data(), c.in.size()), c.crc) << c.in.size();
  // Pieces give the same result as the whole (the eight-byte path and the tail).
  std::string s = RandomBytes(1001, 3);
  EXPECT_EQ(Crc16(Crc16(0, s.data(), 13), s.data() + 13, s.size() - 13), Crc16(0, s.data(), s.size()));
}

TEST(CommandLine, ParsesTheCallersLines) {
  struct Case {
    std::string line;
    int result;
    char command;
    std::string archive, directory;
    std::vector<std::string> names;
  } cases[] = {
      {"a -d1 /home/u/x/TEST.LZH /home/u/x/ README.TXT", kOk, 'a', "/home/u/x/TEST.LZH", "/home/u/x/", {"README.TXT"}},
      {"x -r2a1 /home/u/x/a.lzh /tmp/out/", kOk, 'x', "/home/u/x/a.lzh", "/tmp/out/", {}},
      {"a -d1 /h/T.LZH /h/ \"MY FILE.TXT\" b", kOk, 'a', "/h/T.LZH", "/h/", {"MY FILE.TXT", "b"}},
      {"a -d1 /h/T.LZH /h/ MY FILE.TXT", kOk, 'a', "/h/T.LZH", "/h/", {"MY", "FILE.TXT"}},
      {"X /a.lzh", kOk, 'x', "/a.lzh", "", {}},
      {"a -d1 /h/ /h/ README.TXT", kOk, 'a', "/h/", "/h/", {"README.TXT"}},
      {"q /a.lzh", kErrorCommand, 0, "", "", {}},
      {"", kErrorCommand, 0, "", "", {}},
      {"x -r2a1", kErrorNoArchiveName, 'x', "", "", {}},
      {"x -r2# /a.lzh", kErrorCommand, 'x', "", "", {}},
  };
  for (const auto& c : cases) {
    CommandLine cl;
    EXPECT_EQ(ParseCommandLine(c.line, cl), c.result) << c.line;
    if (c.result != kOk) continue;
    EXPECT_EQ(cl.command, c.command) << c.line;
    EXPECT_EQ(cl.archive, c.archive) << c.line;
    EXPECT_EQ(cl.directory, c.directory) << c.line;
    EXPECT_EQ(cl.names, c.names) << c.line;
  }
}

TEST(StoredPath, SplitsOnlyOutsideDoubleByteCharacters) {
  struct Case { std::string raw; std::vector<std::string> parts; bool absolute; } cases[] = {
      {"dir\\file.txt", {"dir", "file.txt"}, false},
      {"\x95\x5C\\\x83\x5C.txt", {"\x95\x5C", "\x83\x5C.txt"}, false},  // 表\ソ.txt
      {"a\xFF" "b\xFF" "c", {"a", "b", "c"}, false},
      {"/etc/passwd", {"etc", "passwd"}, true},
      {"\\x\\.\\y", {"x", "y"}, true},
      {"a//b/", {"a", "b"}, false},
      {"\x94\x5C", {"\x94\x5C"}, false},  // 能
  };
  for (const auto& c : cases) {
    bool abs = false;
    EXPECT_EQ(SplitStoredPath(c.raw, &abs), c.parts) << c.raw;
    EXPECT_EQ(abs, c.absolute) << c.raw;
  }
  EXPECT_EQ(PathToUtf8({"\x95\x5C", "\x83\x5C.txt"}), "表/ソ.txt");
}

TEST(HeaderWriter, ReadsBackAndPadsWhenTheSizeEndsInZero) {
  // Name lengths around the one that makes the size a multiple of 256.
  bool padded = false;
  for (size_t len = 180; len < 240; ++len) {
    NewHeader h;
    h.directories = {"\x93\xfa\x96\x7b", "sub"};  // 日本
    h.filename = std::string(len, 'n');
    h.packed_size = 5;
    h.original_size = 5;
    h.mtime = 1700000000;
    h.crc = Crc16(0, "hello", 5);
    h.method = "-lh0-";
    h.attributes = 0x21;
    std::string bytes = BuildLevel2Header(h);
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.size() & 0xFF, 0u);
    if (bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0' && bytes[bytes.size() - 3] == '\0') padded = true;
    std::string archive = bytes + "hello" + std::string(1, '\0');
    MemorySource src(archive.data(), archive.size());
    MemberHeader r;
    ASSERT_EQ(ReadMemberHeader(src, 0, true, r), kOk) << len;
    EXPECT_EQ(r.header_size, bytes.size());
    EXPECT_EQ(r.path, (std::vector<std::string>{"\x93\xfa\x96\x7b", "sub", h.filename}));
    EXPECT_EQ(r.mtime, 1700000000);
    EXPECT_EQ(r.dos_attributes, 0x21);
    EXPECT_EQ(r.method, "-lh0-");
    MemberHeader end;
    EXPECT_EQ(ReadMemberHeader(src, r.next_offset(), false, end), kEndOfArchive);
    // A changed name byte breaks the header CRC.
    archive[40] ^= 1;
    MemorySource bad(archive.data(), archive.size());
    EXPECT_EQ(ReadMemberHeader(bad, 0, true, r), kErrorHeaderChecksum);
  }
  EXPECT_TRUE(padded);
}

// Compresses, then decodes with lhasa and compares.
void RoundTrip(const std::string& data, bool expect_smaller) {
  Lh5Result res;
  std::string packed = testing::Lh5Pack(data, &res);
  EXPECT_EQ(res.bytes_in, data.size());
  EXPECT_EQ(res.bytes_out, packed.size());
  EXPECT_EQ(res.crc, Crc16(0, data.data(), data.size()));
  if (expect_smaller) {
    EXPECT_LT(packed.size() * 2, data.size());
  }
  std::string out;
  EXPECT_EQ(testing::Lh5Unpack(packed, data.size(), res.crc, out), kOk);
  EXPECT_TRUE(out == data) << "size " << data.size();
}

TEST(Lh5Encoder, DecodesBackWithLhasa) {
  RoundTrip("a", false);
  RoundTrip("abcabcabcabcabcabcabcabcabcabcabc", false);
  RoundTrip(std::string(300000, '\0'), true);          // one symbol per block
  RoundTrip(RandomBytes(70000, 1), false);              // no matches: one position code
  RoundTrip(SampleText(3 << 20), true);                 // several segments and blocks
  RoundTrip(SampleText(17 << 20), true);                // more than one round of segments on any machine
  std::string far = RandomBytes(8192, 2);
  RoundTrip(far + far + far, true);                     // distance of exactly the window
  std::string mixed;
  for (int i = 0; i < 40; ++i) mixed += (i % 2 ? RandomBytes(5000, i) : SampleText(5000 + i));
  RoundTrip(mixed, false);
  // Long repeats broken by a changed byte now and then: matches longer
  // than the search follows, cut short at block ends.
  std::string unit = RandomBytes(3000, 7), drifting;
  for (int i = 0; i < 60; ++i) {
    unit[static_cast<size_t>(i * 211) % unit.size()] ^= 0x5A;
    drifting += unit;
  }
  RoundTrip(drifting, true);
}

// The output depends on the bytes alone, not on how they arrive.
TEST(Lh5Encoder, GivesTheSameBytesWhateverTheReadSize) {
  const std::string data = SampleText(600000) + RandomBytes(9000, 4) + SampleText(300000);
  const std::string whole = testing::Lh5Pack(data);
  for (size_t piece : {size_t{1} << 20, size_t{65536}, size_t{4093}})
    EXPECT_TRUE(testing::Lh5Pack(data, nullptr, piece) == whole) << piece;
}

// Joined bit streams read as if their bits had been put into one writer,
// wherever the first one's last byte ends.
TEST(BitWriter, AppendJoinsAtEveryBitOffset) {
  for (int lead = 0; lead < 8; ++lead) {
    for (int tail = 0; tail < 8; ++tail) {
      auto put_first = [&](BitWriter& w) { w.Put(16, 0xBEEF); w.Put(lead, 0x55); };
      auto put_second = [&](BitWriter& w) { w.Put(8, 0xA5); w.Put(13, 0x1234); w.Put(tail, 0x6B); };
      BitWriter whole, first, second;
      put_first(whole);
      put_second(whole);
      put_first(first);
      put_second(second);
      first.Append(second);
      first.Put(5, 0x11);  // what follows still lands after the joined bits
      whole.Put(5, 0x11);
      first.FlushBits();
      whole.FlushBits();
      EXPECT_EQ(first.bytes(), whole.bytes()) << lead << " " << tail;
    }
  }
}

TEST(Lh5Encoder, GivesUpOnceTheOutputPassesTheLimit) {
  std::string data = RandomBytes(1 << 20, 9);
  Lh5Result res;
  testing::Lh5Pack(data, &res, SIZE_MAX, data.size());
  EXPECT_TRUE(res.gave_up);
}

}  // namespace
}  // namespace vu::unlha
