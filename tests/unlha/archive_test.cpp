// The commands through the entry point: add and extract round trips,
// replacing members, bad input, unsafe members, and the archives of other
// archivers kept beside the project.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

#include "tests/unlha/test_util.h"
#include "unlha/archive_file.h"
#include "unlha/crc16.h"

namespace vu::unlha {
namespace {

using namespace testing;

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = tmp_.path() / "src";
    WriteBytes(src_ / "text.txt", SampleText(200000));
    WriteBytes(src_ / "random.bin", RandomBytes(50000, 5));
    WriteBytes(src_ / "empty.txt", "");
    WriteBytes(src_ / "sub" / "deep" / "表ソ能.txt", "表ソ能\r\n");
    fs::create_directories(src_ / "sub" / "empty");
    archive_ = tmp_.dir() + "T.LZH";
  }
  std::string Dest(const std::string& name) {
    fs::create_directories(tmp_.path() / name);
    return tmp_.dir() + name + "/";
  }

  TempDir tmp_;
  fs::path src_;
  std::string archive_;
};

TEST_F(ArchiveTest, AddThenExtractGivesBackTreeAndTimes) {
  fs::last_write_time(src_ / "text.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + tmp_.dir() + " src"), kOk);
  std::string out = Dest("out");
  ASSERT_EQ(Call("x -r2a1 " + archive_ + " " + out), kOk);
  for (const char* f : {"text.txt", "random.bin", "empty.txt", "sub/deep/表ソ能.txt"}) {
    EXPECT_EQ(ReadBytes(fs::path(out) / "src" / f), ReadBytes(src_ / f)) << f;
  }
  EXPECT_TRUE(fs::is_directory(fs::path(out) / "src/sub/empty"));
  auto secs = [](const fs::path& p) {
    struct stat st;
    ::stat(p.c_str(), &st);
    return st.st_mtime;
  };
  EXPECT_EQ(secs(fs::path(out) / "src/text.txt"), secs(src_ / "text.txt"));
  EXPECT_EQ(Call("t " + archive_), kOk);
}

// Files are packed on worker threads ahead of the writer, or by the writer
// itself; either way each member holds what the encoder alone makes of the
// file, stored when that does not pay.
TEST_F(ArchiveTest, MembersHoldWhatTheEncoderMakesOfEachFile) {
  fs::path many = tmp_.path() / "many";
  std::map<std::string, std::string> files;
  for (int i = 0; i < 40; ++i) files["t" + std::to_string(100 + i)] = SampleText(1000 + 997 * static_cast<size_t>(i));
  files["large"] = SampleText(700000);  // several segments
  files["noise"] = RandomBytes(30000, 8);
  files["zero"] = "";
  for (const auto& [name, data] : files) WriteBytes(many / name, data);
  ASSERT_EQ(Call("a " + archive_ + " " + tmp_.dir() + " many"), 0);

  std::unique_ptr<ByteSource> src;
  ASSERT_EQ(OpenArchive(archive_, src), 0);
  size_t seen = 0;
  ASSERT_EQ(ForEachMember(*src, [&](const MemberHeader& h) {
    if (h.is_directory) return 0;
    const std::string& data = files.at(h.path.back());
    std::string stored(h.packed_size, '\0');
    EXPECT_EQ(src->ReadAt(h.offset + h.header_size, stored.data(), stored.size()), static_cast<long long>(stored.size()));
    const std::string packed = Lh5Pack(data);
    const bool pays = !data.empty() && packed.size() < data.size();
    EXPECT_EQ(h.method, pays ? "-lh5-" : "-lh0-") << h.path.back();
    EXPECT_TRUE(stored == (pays ? packed : data)) << h.path.back();
    EXPECT_EQ(h.original_size, data.size());
    EXPECT_EQ(h.crc, Crc16(0, data.data(), data.size()));
    ++seen;
    return 0;
  }), 0);
  EXPECT_EQ(seen, files.size());
}

TEST_F(ArchiveTest, ReplacesSameNameAndKeepsOthersByteForByte) {
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ text.txt"), kOk);
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ random.bin"), kOk);
  std::string before = ReadBytes(archive_);
  WriteBytes(src_ / "text.txt", "changed");
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ text.txt"), kOk);
  std::string after = ReadBytes(archive_);
  // random.bin (stored second) is the same bytes at the end.
  size_t tail = before.size() - before.find("random.bin") + 32;
  EXPECT_EQ(after.substr(after.size() - tail), before.substr(before.size() - tail));
  std::string out = Dest("out");
  ASSERT_EQ(Call("x -r2a1 " + archive_ + " " + out), kOk);
  EXPECT_EQ(ReadBytes(out + "text.txt"), "changed");
  EXPECT_EQ(ReadBytes(out + "random.bin"), ReadBytes(src_ / "random.bin"));
}

TEST_F(ArchiveTest, ExtractKeepsAReadOnlyFileAndGoesOnWithTheRest) {
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ text.txt random.bin"), kOk);
  std::string out = Dest("out");
  WriteBytes(fs::path(out) / "text.txt", "mine");
  ASSERT_EQ(::chmod((out + "text.txt").c_str(), 0444), 0);
  EXPECT_EQ(Call("x -r2a1 " + archive_ + " " + out), kErrorReadOnly);
  EXPECT_EQ(ReadBytes(out + "text.txt"), "mine");
  EXPECT_EQ(ReadBytes(out + "random.bin"), ReadBytes(src_ / "random.bin"));
}

TEST_F(ArchiveTest, FailedAddLeavesTheArchiveAsItWas) {
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ text.txt"), kOk);
  std::string before = ReadBytes(archive_);
  EXPECT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ missing.txt"), kErrorFileOpen);
  EXPECT_EQ(ReadBytes(archive_), before);
  // A damaged archive is not rewritten either.
  std::string broken = before.substr(0, before.size() / 2);
  WriteBytes(archive_, broken);
  EXPECT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ random.bin"), kErrorHeaderBroken);
  EXPECT_EQ(ReadBytes(archive_), broken);
  // Nothing to add: the archive is neither rewritten nor made.
  WriteBytes(archive_, before);
  EXPECT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/"), kErrorCommand);
  EXPECT_EQ(Call("a " + archive_), kErrorCommand);
  EXPECT_EQ(ReadBytes(archive_), before);
  EXPECT_EQ(Call("a -d1 " + tmp_.dir() + "NEW.LZH " + src_.string() + "/"), kErrorCommand);
  EXPECT_FALSE(fs::exists(tmp_.path() / "NEW.LZH"));
  int leftovers = 0;
  for (auto& e : fs::directory_iterator(tmp_.path()))
    if (e.path().filename().string().rfind(".unlha-", 0) == 0) ++leftovers;
  EXPECT_EQ(leftovers, 0);
}

TEST_F(ArchiveTest, TwoFilesUnderOneStoredNameAreReported) {
  // Code page 932 has neither character: both names are stored as "?.txt".
  WriteBytes(src_ / "sub" / "한.txt", "A");
  WriteBytes(src_ / "sub" / "글.txt", "B");
  EXPECT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ sub"), kErrorDuplicateName);
  std::string out = Dest("out");
  ASSERT_EQ(Call("x -r2a1 " + archive_ + " " + out), kOk);
  EXPECT_EQ(ReadBytes(out + "sub/deep/表ソ能.txt"), "表ソ能\r\n");  // the rest is stored
  std::string one = ReadBytes(out + "sub/?.txt");
  EXPECT_TRUE(one == "A" || one == "B") << one;
  // The same file named twice is no clash.
  EXPECT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ sub/deep sub/deep/表ソ能.txt"), kOk);
}

TEST_F(ArchiveTest, BadInputGetsItsCode) {
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ text.txt empty.txt"), kOk);
  std::string good = ReadBytes(archive_);
  std::string out = Dest("out");
  std::string bad_crc = good;
  bad_crc[good.find("text.txt")] ^= 0x20;  // "Text.txt": the header CRC no longer fits
  std::string bad_data = good;
  bad_data[good.find("empty.txt") - 40] ^= 0x55;  // inside the compressed text
  std::string lie = Level0("a.txt", std::string(100, 'x'));
  lie.resize(lie.size() - 50);  // packed size past the end
  std::string stored = Level0("a.txt", "hello");
  std::string stored_bad = stored;
  stored_bad[stored.size() - 1] ^= 1;
  std::string many;
  for (int i = 0; i < 10000; ++i) many += Level0("f" + std::to_string(i), i % 2 ? "" : "x");
  many += '\0';
  std::string dirs = Level0("d1\\", "", "-lhd-") + Level0("d1\\d2\\", "", "-lhd-") + '\0';
  struct Case { const char* name; std::string bytes; int code; } cases[] = {
      {"truncated", good.substr(0, good.size() / 2), kErrorHeaderBroken},
      {"header crc", bad_crc, kErrorHeaderChecksum},
      {"data crc", bad_data, 0},  // either the Huffman data or the CRC breaks
      {"size lies", lie, kErrorHeaderBroken},
      {"not an archive", "just some text, no header at all\n", kErrorNotArchive},
      {"header shorter than its fields", std::string("\x07\x00-lhd-\0\0\0\x94\x05\0\0\x7f\x94jips\0\x02", 22), kErrorHeaderBroken},
      {"empty file", "", kErrorNotArchive},
      {"stored data crc", stored_bad + '\0', kErrorChecksum},
      {"10000 members", many, kOk},
      {"directories only", dirs, kOk},
      // lhasa's -pm1- decoder goes on making bytes once its data has ended.
      {"output past the data", Level0("p.txt", std::string(1000, '\xFF'), "-pm1-", 64 << 20) + '\0', kErrorHuffman},
      {"level-0 checksum", std::string(1, stored[0]) + static_cast<char>(stored[1] + 1) + stored.substr(2), kErrorHeaderChecksum},
  };
  for (const auto& c : cases) {
    WriteBytes(tmp_.path() / "bad.lzh", c.bytes);
    int r = Call("x -r2a1 " + tmp_.dir() + "bad.lzh " + out);
    if (std::string(c.name) == "data crc") {
      EXPECT_TRUE(r == kErrorChecksum || r == kErrorHuffman) << c.name << " " << std::hex << r;
    } else {
      EXPECT_EQ(r, c.code) << c.name;
    }
    EXPECT_EQ(Call("t " + tmp_.dir() + "bad.lzh"), r) << c.name;
  }
  EXPECT_EQ(ReadBytes(out + "f9998"), "x");
  EXPECT_TRUE(fs::is_directory(out + "d1/d2"));
  // A failed member leaves no file behind.
  EXPECT_FALSE(fs::exists(out + "a.txt"));

  EXPECT_EQ(Call("a -d1 " + tmp_.dir() + " " + src_.string() + "/ text.txt"), kErrorNoArchiveName);
  EXPECT_EQ(Call("x -r2a1 " + tmp_.dir() + "none.lzh " + out), kErrorArchiveOpen);
  // A FIFO in the archive's place is refused at once, never waited on.
  const std::string fifo = tmp_.dir() + "fifo.lzh";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const char* command : {"l ", "t ", "x -r2a1 "}) {
    EXPECT_EQ(Call(command + fifo + (command[0] == 'x' ? " " + out : "")), kErrorArchiveOpen) << command;
  }
  // So is one named to be packed, and one put in a listed file's place
  // after the walk: opening it to read returns at once.
  EXPECT_EQ(Call("a " + tmp_.dir() + "new.lzh " + fifo), kErrorFileOpen);
  int fd = OpenSourceFile(fifo);
  ASSERT_GE(fd, 0);
  struct stat st;
  EXPECT_TRUE(::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode));
  ::close(fd);
  EXPECT_EQ(Call("x -r2a1 " + archive_ + " " + tmp_.dir() + "missing/"), kErrorMakeDirectory);
  EXPECT_EQ(Call("z " + archive_), kErrorCommand);
}

TEST_F(ArchiveTest, UnsafeMembersAreLeftOutAndTheRestExtracts) {
  std::string hostile = Level0("..\\evil.txt", "evil") + Level0("/tmp/rooted.txt", "rooted") +
                        Level0("C:\\drive.txt", "drv") + Level0("ok.txt", "fine") +
                        Level0("out|/etc", "", "-lhd-") + Level0("up|..\\..", "", "-lhd-") +
                        Level0("sub\\in|..\\ok.txt", "", "-lhd-") + Level0("hop|sub\\..\\..", "", "-lhd-") + '\0';
  WriteBytes(tmp_.path() / "hostile.lzh", hostile);
  std::string out = Dest("box/out");
  EXPECT_EQ(Call("x -r2a1 " + tmp_.dir() + "hostile.lzh " + out), kErrorFileOpen);
  EXPECT_EQ(ReadBytes(out + "ok.txt"), "fine");
  EXPECT_EQ(ReadBytes(out + "tmp/rooted.txt"), "rooted");
  EXPECT_TRUE(fs::is_symlink(out + "sub/in"));
  EXPECT_EQ(fs::read_symlink(out + "sub/in"), "../ok.txt");
  for (const char* p : {"box/evil.txt", "evil.txt", "box/out/out", "box/out/up", "box/out/hop"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp_.path() / p))) << p;

  // A link already in the destination is replaced, never written through.
  std::string out2 = Dest("out2");
  fs::create_directories(tmp_.path() / "victim");
  WriteBytes(tmp_.path() / "victim" / "ok.txt", "keep");
  fs::create_symlink(tmp_.path() / "victim" / "ok.txt", out2 + "ok.txt");
  fs::create_directory_symlink(tmp_.path() / "victim", out2 + "sub");
  WriteBytes(tmp_.path() / "two.lzh", Level0("ok.txt", "new") + Level0("sub\\x.txt", "x") + '\0');
  EXPECT_EQ(Call("x -r2a1 " + tmp_.dir() + "two.lzh " + out2), kErrorMakeDirectory);
  EXPECT_EQ(ReadBytes(tmp_.path() / "victim" / "ok.txt"), "keep");
  EXPECT_FALSE(fs::exists(tmp_.path() / "victim" / "x.txt"));
  EXPECT_FALSE(fs::is_symlink(out2 + "ok.txt"));
  EXPECT_EQ(ReadBytes(out2 + "ok.txt"), "new");
}

// Each stored name as the one member of an archive: the path it gets below
// the destination, or "" when it is refused. Leading separators go; a drive,
// a ".." or nothing left over is refused.
TEST_F(ArchiveTest, RootedNamesLandBelowTheDestinationAndUnsafeOnesAreRefused) {
  struct Case { std::string stored, method, lands; } cases[] = {
      {"\\a\\b", "-lh0-", "a/b"},
      {"/a/b", "-lh0-", "a/b"},
      {"\\\\a", "-lh0-", "a"},
      {"\\/\\.\\a", "-lh0-", "a"},
      {"\\\x95\x5C", "-lh0-", "表"},  // 0x95 0x5C: its second byte is "\"
      {"\\\x95\x5C\\b", "-lh0-", "表/b"},
      {"a\\b\\", "-lh0-", "a/b"},
      {"\\d\\e\\", "-lhd-", "d/e"},
      {"\\sub\\in|..\\x", "-lhd-", "sub/in"},  // a link climbing no higher than its own folder
      {"C:\\a", "-lh0-", ""},
      {"C:a", "-lh0-", ""},
      {"\\C:\\a", "-lh0-", ""},
      {"a\\..\\..\\b", "-lh0-", ""},
      {"\\..\\a", "-lh0-", ""},
      {"\\", "-lh0-", ""},
      {"\\.\\", "-lh0-", ""},
      {"\\lnk|\\etc", "-lhd-", ""},
  };
  for (const auto& c : cases) {
    TempDir box;
    std::string dest = box.dir() + "dest/";
    fs::create_directories(dest);
    bool dir = c.method == "-lhd-";
    WriteBytes(box.path() / "one.lzh", Level0(c.stored, dir ? "" : "data", c.method) + '\0');
    int r = Call("x -r2a1 " + box.dir() + "one.lzh " + dest);
    for (auto& f : fs::directory_iterator(box.path()))
      EXPECT_TRUE(f.path().filename() == "dest" || f.path().filename() == "one.lzh") << c.stored << " " << f.path();
    if (c.lands.empty()) {
      EXPECT_EQ(r, kErrorFileOpen) << c.stored;
      EXPECT_TRUE(fs::is_empty(dest)) << c.stored;
      continue;
    }
    EXPECT_EQ(r, kOk) << c.stored;
    fs::path got = fs::path(dest) / c.lands;
    if (c.stored.find('|') != std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(got)) << c.stored;
    } else if (dir) {
      EXPECT_TRUE(fs::is_directory(got)) << c.stored;
    } else {
      EXPECT_EQ(ReadBytes(got), "data") << c.stored;
    }
    // The listing and the test keep the name as it is stored: rooted.
    std::string listing;
    EXPECT_EQ(Call("l " + box.dir() + "one.lzh", &listing), kOk);
    if (c.stored[0] == '\\' || c.stored[0] == '/') {
      EXPECT_NE(listing.find(" /"), std::string::npos) << c.stored << " " << listing;
    }
    EXPECT_EQ(Call("t " + box.dir() + "one.lzh"), kOk) << c.stored;
  }
}

// "x" with names: a name that matches no member is reported (in the output
// buffer, and by the code) and the members that match still extract.
TEST_F(ArchiveTest, ANameThatMatchesNoMemberIsReportedAndTheRestExtracts) {
  ASSERT_EQ(Call("a -d1 " + archive_ + " " + src_.string() + "/ text.txt sub"), kOk);
  struct Case {
    std::string names;
    int code;
    std::set<std::string> files;
    std::string reported;
  } cases[] = {
      {"TEXT.TXT", kOk, {"text.txt"}, ""},
      {"*.txt", kOk, {"text.txt", "sub/deep/表ソ能.txt"}, ""},
      {"sub/deep/*", kOk, {"sub/deep/表ソ能.txt"}, ""},
      {"text.txt *.txt", kOk, {"text.txt", "sub/deep/表ソ能.txt"}, ""},
      {"text.txt nosuch.txt", kErrorFileOpen, {"text.txt"}, "nosuch.txt\n"},
      {"nosuch \"no such\" 表ソ能.txt", kErrorFileOpen, {"sub/deep/表ソ能.txt"}, "nosuch\nno such\n"},
  };
  for (const auto& c : cases) {
    TempDir out;
    std::string reported;
    EXPECT_EQ(Call("x -r2a1 " + archive_ + " " + out.dir() + " " + c.names, &reported), c.code) << c.names;
    EXPECT_EQ(reported, c.reported) << c.names;
    std::set<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(out.path()))
      if (e.is_regular_file()) files.insert(fs::relative(e.path(), out.path()).string());
    EXPECT_EQ(files, c.files) << c.names;
  }
  // A folder named without its "/" is a name, and says so when nothing
  // matches it, rather than extracting nothing in silence.
  std::string reported;
  EXPECT_EQ(Call("x -r2a1 " + archive_ + " " + tmp_.dir() + "newdir", &reported), kErrorFileOpen);
  EXPECT_EQ(reported, tmp_.dir() + "newdir\n");
  EXPECT_FALSE(fs::exists(tmp_.path() / "newdir"));
  // A damaged header ends the walk: its code wins and no name is reported,
  // since a member after it might have matched.
  std::string whole = ReadBytes(archive_);
  WriteBytes(tmp_.path() / "cut.lzh", whole.substr(0, whole.size() / 2));
  TempDir out;
  EXPECT_EQ(Call("x -r2a1 " + tmp_.dir() + "cut.lzh " + out.dir() + " nosuch", &reported), kErrorHeaderBroken);
  EXPECT_EQ(reported, "");
}

TEST_F(ArchiveTest, NamesAreTakenAsStored) {
  // All-caps MS-DOS names keep their case; 表 (0x95 0x5C) at level 0 is one name.
  WriteBytes(tmp_.path() / "dos.lzh", Level0("README.TXT", "r") + Level0("\x95\x5C\\\x83\x5C.TXT", "s") + '\0');
  std::string out = Dest("out");
  ASSERT_EQ(Call("x -r2a1 " + tmp_.dir() + "dos.lzh " + out), kOk);
  EXPECT_EQ(ReadBytes(out + "README.TXT"), "r");
  EXPECT_EQ(ReadBytes(out + "表/ソ.TXT"), "s");
}

// Archives written by many real archivers: every good one extracts, and
// its first member has the CRC-32 and length of the reference list.
TEST(SharedArchives, ExtractExactlyAndHostileOnesSafely) {
  fs::path root = fs::path(VU_SHARED_DIR) / "lzh-archives";
  if (!fs::exists(root / "first-member-crc32.txt")) GTEST_SKIP() << "no shared archives at " << root;
  std::ifstream list(root / "first-member-crc32.txt");
  std::string line;
  int checked = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name, crc_hex;
    size_t length = 0;
    in >> name >> crc_hex >> length;
    TempDir out;
    fs::path archive = root / name;
    int r = Call("x -r2a1 " + archive.string() + " " + out.dir());
    // Rooted names ("\\subdir\\..." as LHMelt and TASCAL LHA store them)
    // extract below the destination like the others.
    bool hostile = name.rfind("regression/", 0) == 0;
    if (!hostile) {
      EXPECT_EQ(r, kOk) << name;
      // The first member, found through the listing order.
      std::vector<char> buf(1 << 16);
      Unlha(nullptr, ("l " + archive.string()).c_str(), buf.data(), static_cast<unsigned long>(buf.size()));
      std::istringstream listing(buf.data());
      std::string method, path;
      unsigned long long size, packed;
      while (listing >> method >> size >> packed && std::getline(listing, path) && method == "-lhd-") {
      }
      path = path.substr(path.find_first_not_of(" /"));
      std::string data = ReadBytes(out.path() / path);
      EXPECT_EQ(data.size(), length) << name << " " << path;
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", Crc32(data));
      EXPECT_EQ(hex, crc_hex) << name;
      ++checked;
    }
    // Whatever the archive, nothing lands outside the destination.
    for (auto& e : fs::recursive_directory_iterator(out.path())) {
      auto rel = fs::relative(e.path(), out.path()).string();
      EXPECT_EQ(rel.find(".."), std::string::npos) << name;
    }
  }
  EXPECT_GT(checked, 50);
  for (auto& e : fs::directory_iterator(root / "regression")) {
    TempDir box;
    fs::create_directories(box.path() / "dest");
    Call("x -r2a1 " + e.path().string() + " " + box.dir() + "dest/");
    for (auto& f : fs::directory_iterator(box.path()))
      EXPECT_EQ(f.path().filename(), "dest") << e.path();
    for (auto& f : fs::recursive_directory_iterator(box.path() / "dest"))
      if (fs::is_symlink(f.symlink_status())) {
        auto target = fs::weakly_canonical(f.path().parent_path() / fs::read_symlink(f.path()));
        EXPECT_EQ(target.string().rfind((box.path() / "dest").string(), 0), 0u) << e.path();
      }
  }
}

}  // namespace
}  // namespace vu::unlha
