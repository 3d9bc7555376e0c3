// RowPrinter: every cell comes out as Shown makes it, wherever in the cell
// the byte that needs showing lies, and a row longer than the printer's
// buffer comes out whole between its neighbours.
#include "cli/command.h"
#include "cli/search_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vu::cli {
namespace {

TEST(RowPrinterTest, EachCellIsShownWhereverItsControlCharactersLie) {
  const std::string cells[] = {
      "",
      "PLAIN.TXT",
      "\x1b[2J",
      "ABCDEFG\x1f",             // the last byte of the first eight
      "ABCDEFGH\x1b]0;x\x07",    // past the first eight
      "ABCDEFGHIJKLMNO\x7f",     // in the tail after two whole words
      "\xc2\x9b" "31m",           // a C1 control (CSI)
      "ABCDEFGHIJ\xc2\x85",      // one in the second word
      "日本語の名前です.TXT",    // bytes above 0x7F that are plain text
      "\xc3\x82\xc3\xa9 ~!",      // Â é: their bytes are not 0xC2
  };
  std::ostringstream out;
  std::string expected;
  {
    RowPrinter printer(out);
    for (const std::string& c : cells) {
      printer.Print(c, "DISK", "a:\\DIR", c);
      expected += Shown(c) + "\tDISK\ta:\\DIR\t" + Shown(c) + "\n";
    }
  }
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(expected.find('\x1b'), std::string::npos);
}

TEST(RowPrinterTest, ARowLongerThanTheBufferComesOutWholeInItsPlace) {
  const std::string longer(3 << 20, 'T');
  std::ostringstream out;
  {
    RowPrinter printer(out);
    for (int i = 0; i < 3; ++i) printer.Print("A.TXT", "D", "a:", i == 1 ? longer : "t");
  }
  EXPECT_EQ(out.str(), "A.TXT\tD\ta:\tt\nA.TXT\tD\ta:\t" + longer + "\nA.TXT\tD\ta:\tt\n");
}

}  // namespace
}  // namespace vu::cli
