// zumora listing: the browser's text listing of one directory on standard
// output, as code page 932 bytes, or into a file.
#include "cli/command.h"
#include "tests/cli/zumora_run.h"

#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vu::cli {
namespace {

using catalog::fixture::DirRecordBytes;
using catalog::fixture::FileRecordBytes;
using catalog::fixture::IndexEntryBytes;
using catalog::fixture::ReadBytes;
using catalog::fixture::TempDir;
using catalog::fixture::WriteBytes;

const std::string kSep = "==========================================================";

std::string B(int n) { return std::string(n, ' '); }

class ZumoraListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog::fixture::WriteSampleDisk(dir_.path());
    // ORDER: one directory whose records are not in name order, one name of
    // 25 characters and a title with a control character.
    std::string files = FileRecordBytes("b.txt", 5, "", 0, "97/01/01", 0, 1) +
                        FileRecordBytes("\x82\xa0", 1, "", 0, "97/01/01", 0, 1) +         // あ
                        FileRecordBytes("B.TXT", 5, "\x82\x60\x82\x61\x82\x62", 3, "97/01/01", 0, 1) +  // ＡＢＣ
                        FileRecordBytes("\x83\x41", 1, "bell\x07", 5, "97/01/01", 0, 1) +  // ア
                        FileRecordBytes("ABCDEFGHIJKLMNOPQRSTU.TXT", 25, "", 0, "97/01/01", 0, 1);
    WriteBytes(dir_.path() / "ORDER" / "dir.dat", DirRecordBytes("c:", 2, 5, 0));
    WriteBytes(dir_.path() / "ORDER" / "file.dat", files);
    WriteBytes(dir_.path() / "filebase.dat",
               IndexEntryBytes(catalog::fixture::kDiskName, 3, 4, 1457664, 1000000, "FD", "1997/05/12") +
                   IndexEntryBytes("EMPTY", 0, 0, 0, 0, "CD", "1998/01/01") +
                   IndexEntryBytes("ORDER", 0, 5, 0, 0, "CD", "1998/01/01"));
  }
  Result Run(std::vector<std::string> args) { return Zumora(dir_.str(), std::move(args)); }
  std::string P(const std::string& name) const { return (dir_.path() / name).string(); }

  TempDir dir_;
  const std::string disk_ = catalog::fixture::kDiskNameUtf8;
};

TEST_F(ZumoraListingTest, PrintsTheBrowsersListingOfADirectory) {
  struct Case {
    std::string disk, path, out;
  } cases[] = {
      {disk_, "", kSep + "\nディスク名　：DOSツール\nディレクトリ：\\\n" + kSep +
                      "\nREADME.TXT" + B(10) + "\n表示.LZH" + B(14) + "\n"},
      {disk_, "\\UTIL", kSep + "\nディスク名　：DOSツール\nディレクトリ：\\UTIL\n" + kSep +
                            "\nソフト一覧.TXT" + B(11) + "ソフトの一覧\n"},
      {disk_, "DOS/BIN", kSep + "\nディスク名　：DOSツール\nディレクトリ：\\DOS\\BIN\n" + kSep +
                             "\nLHA.EXE" + B(13) + "\n"},
      {disk_, "\\DOS\\", kSep + "\nディスク名　：DOSツール\nディレクトリ：\\DOS\n" + kSep + "\n"},
      {"EMPTY", "\\", kSep + "\nディスク名　：EMPTY\nディレクトリ：\\\n" + kSep + "\n"},
      // By name as the list sorts: upper case first, then kana; a control
      // character shows as \x07; on the terminal a long name is whole.
      {"ORDER", "", kSep + "\nディスク名　：ORDER\nディレクトリ：\\\n" + kSep +
                        "\nABCDEFGHIJKLMNOPQRSTU.TXT  \nB.TXT" + B(15) + "ＡＢＣ\nb.txt" + B(15) + "\n"
                        "あ" + B(19) + "\nア" + B(19) + "bell\\x07\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"listing", c.disk};
    if (!c.path.empty()) args.push_back(c.path);
    Result r = Run(args);
    EXPECT_EQ(r.status, kExitOk) << c.path << r.err;
    EXPECT_EQ(r.out, c.out) << c.path;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ZumoraListingTest, Cp932OnStandardOutputIsTheFileTheWindowWrites) {
  const std::string expected = kSep + "\r\n" + "\x83\x66\x83\x42\x83\x58\x83\x4e\x96\xbc\x81\x40\x81\x46" +
                               catalog::fixture::kDiskName + "\r\n" +
                               "\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x81\x46\\UTIL\r\n" + kSep + "\r\n" +
                               "\x83\x5c\x83\x74\x83\x67\x88\xea\x97\x97.TXT" + B(11) +
                               "\x83\x5c\x83\x74\x83\x67\x82\xcc\x88\xea\x97\x97\r\n";
  Result r = Run({"listing", "--cp932", disk_, "\\UTIL"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, expected);

  // -o writes the same bytes, replacing what the file held, and prints nothing.
  WriteBytes(P("out/LIST"), std::string(10000, 'x'));
  r = Run({"listing", "-o", P("out/LIST"), disk_, "\\UTIL"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadBytes(P("out/LIST")), expected);  // the name is kept as given
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(P("out")), {}), 1);

  // The control character stays a byte of the file, as the window writes it.
  r = Run({"listing", "--cp932", "ORDER"});
  EXPECT_NE(r.out.find("\x83\x41" + B(19) + "bell\x07\r\n"), std::string::npos) << r.out;
}

// --masks keeps what the browser shows under kankyo.dat, for ls and listing alike.
TEST_F(ZumoraListingTest, MasksLeaveWhatTheBrowserShows) {
  WriteBytes(dir_.path() / "kankyo.dat", "2\r\n*.txt\r\n");
  Result r = Run({"ls", "--masks", "ORDER"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "b.txt\t1\t97/01/01\t\nB.TXT\t1\t97/01/01\tＡＢＣ\nABCDEFGHIJKLMNOPQRSTU.TXT\t1\t97/01/01\t\n");
  r = Run({"listing", "--masks", "ORDER"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("あ"), std::string::npos);
  EXPECT_NE(r.out.find("B.TXT"), std::string::npos);
  // Mode 3 leaves them out; a pattern that cannot be used is named.
  WriteBytes(dir_.path() / "kankyo.dat", "3\r\n*.txt\r\n");
  r = Run({"ls", "--masks", "ORDER"});
  EXPECT_EQ(r.out, "あ\t1\t97/01/01\t\nア\t1\t97/01/01\tbell\\x07\n");
  WriteBytes(dir_.path() / "kankyo.dat", "2\r\n[B\r\n");
  r = Run({"listing", "--masks", "ORDER"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("[B"), std::string::npos);
  EXPECT_EQ(r.out, "");
}

TEST_F(ZumoraListingTest, FailuresWriteNothing) {
  std::filesystem::create_directory(P("folder"));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"listing"}, kExitUsage, "ディスク名"},
      {{"listing", disk_, "\\", "extra"}, kExitUsage, "ディスク名"},
      {{"listing", "-o"}, kExitUsage, "-o"},
      {{"listing", "-o", "", disk_}, kExitUsage, "-o"},
      {{"listing", "--cp932", "-o", P("x.txt"), disk_}, kExitUsage, "一緒に"},
      {{"listing", "--masks", "-x", disk_}, kExitUsage, "-x"},
      {{"listing", "NODISK"}, kExitFailure, "NODISK"},
      {{"listing", "-o", P("y.txt"), disk_, "\\WINDOWS"}, kExitFailure, "\\WINDOWS\\ はありません"},
      {{"listing", "-o", P("folder"), disk_}, kExitFailure, "folder: "},
  };
  for (const auto& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(P("x.txt")));
  EXPECT_FALSE(std::filesystem::exists(P("y.txt")));
  EXPECT_TRUE(std::filesystem::is_empty(P("folder")));

  // A file.dat shorter than the directory's range: an error and no file.
  WriteBytes(dir_.path() / "ORDER" / "file.dat", ReadBytes(dir_.path() / "ORDER" / "file.dat").substr(0, 330 * 3));
  Result r = Run({"listing", "-o", P("z.txt"), "ORDER"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("file.dat"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(P("z.txt")));
}

}  // namespace
}  // namespace vu::cli
