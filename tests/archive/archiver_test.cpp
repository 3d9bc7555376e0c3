// The archiver calls: the error box's exact texts and form, and RunArchiver
// over the real library.
#include "archive/archiver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/message_box.h"

namespace vu {
namespace {

TEST(ShowArchiverError, TextIconButtonsAndTitle) {
  struct Case { int code; std::string text; } cases[] = {
      {-32745, "#:-32745\rLZH ﾌｧｲﾙのﾍｯﾀﾞが壊れています。"},
      {1, "#:1\r未知のｴﾗｰです。"},
      {-32763, "#:-32763\r解凍する為のﾃﾞｨｽｸの空きが足りません。"},
      {-32759, "#:-32759\rメソットのｴﾗｰです。"},
      {-32727, "#:-32727\r指定されたﾌｫﾙﾀﾞには LZH ﾌｧｲﾙがありませんでした。"},
      {-32764, "#:-32764\r未知のｴﾗｰです。"},  // 0x8004, just below the table
      {-32726, "#:-32726\r未知のｴﾗｰです。"},  // 0x802A, just above
      {-32734, "#:-32734\rUnlhaFindFirst() を使用する前に UnlhaFindNext() が呼ばれた。または，これらの API を呼び出す前に UnlhaGetFileName() 等の API が呼ばれた。"},
  };
  for (const auto& c : cases) {
    ui::MsgRecorder rec;
    ShowArchiverError(c.code);
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0].text, c.text);
    EXPECT_EQ(rec.shown()[0].icon, ui::MsgIcon::Critical);
    EXPECT_EQ(rec.shown()[0].buttons, ui::MsgButtons::Ok);
    EXPECT_EQ(rec.shown()[0].title, "Vu");
  }
  // The library's own form of a code has the same message.
  EXPECT_EQ(ArchiverErrorMessage(0x8017), "LZH ﾌｧｲﾙのﾍｯﾀﾞが壊れています。");
  EXPECT_EQ(ArchiverErrorMessage(0x18017), "未知のｴﾗｰです。");
}

TEST(RunArchiver, SuccessShowsNothingAndFailureShowsTheSignedCode) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "archiver-test-XXXXXX").string();
  fs::path dir = ::mkdtemp(tmpl.data());
  std::ofstream(dir / "README.TXT") << "read me";
  std::ofstream(dir / "表.txt") << "kanji";
  std::string d = dir.string() + "/";
  ui::MsgRecorder rec;
  EXPECT_EQ(RunArchiver("a -d1 " + d + "TEST.LZH " + d + " README.TXT"), 0);
  EXPECT_EQ(RunArchiver("a -d1 " + d + "TEST.LZH " + d + " 表.txt"), 0);  // converted to code page 932 on the way
  fs::create_directories(dir / "out");
  EXPECT_EQ(RunArchiver("x -r2a1 " + d + "TEST.LZH " + d + "out/"), 0);
  EXPECT_TRUE(fs::exists(dir / "out" / "表.txt"));
  EXPECT_TRUE(rec.shown().empty());
  EXPECT_EQ(RunArchiver("x -r2a1 " + d + "README.TXT " + d + "out/"), -32741);  // not an archive
  ASSERT_EQ(rec.shown().size(), 1u);
  EXPECT_EQ(rec.shown()[0].text, "#:-32741\r指定されたﾌｧｲﾙは LZH ﾌｧｲﾙではありません。");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vu
