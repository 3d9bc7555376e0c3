// RowPrinter: every cell comes out as Shown makes it, wherever in the cell
// the byte that needs showing lies, and rows come out whole and in order,
// one longer than the printer's buffer among them, whether written as the
// buffer fills or kept to the end.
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

TEST(RowPrinterTest, RowsComeOutWholeAndInOrderWrittenAsTheyFillOrKeptToTheEnd) {
  // A row longer than the buffer between short ones, and enough rows after
  // it to fill the buffer several times over.
  const std::string longer(3 << 20, 'T');
  std::string expected = "A.TXT\tD\ta:\tt\nA.TXT\tD\ta:\t" + longer + "\n";
  for (int i = 0; i < 300000; ++i) expected += "F" + std::to_string(i) + "\tD\ta:\t\n";
  const auto print_all = [&](RowPrinter& printer) {
    printer.Print("A.TXT", "D", "a:", "t");
    printer.Print("A.TXT", "D", "a:", longer);
    for (int i = 0; i < 300000; ++i) printer.Print("F" + std::to_string(i), "D", "a:", "");
  };
  std::ostringstream written;
  {
    RowPrinter printer(written);
    print_all(printer);
  }
  EXPECT_TRUE(written.str() == expected);

  std::ostringstream kept;
  RowPrinter printer;
  print_all(printer);
  printer.WriteTo(kept);
  EXPECT_TRUE(kept.str() == expected);
  printer.WriteTo(kept);  // nothing twice
  EXPECT_EQ(kept.str().size(), expected.size());
}

}  // namespace
}  // namespace vu::cli
