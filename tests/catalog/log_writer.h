// Nifty logs written line by line for the log import's tests, in code page
// 932, with the listing columns laid out as the service prints them.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/cp932.h"

namespace vu::catalog::fixture {

class LogWriter {
 public:
  // Lines end in CR LF unless told otherwise.
  explicit LogWriter(std::string eol = "\r\n") : eol_(std::move(eol)) {}

  // A line given in UTF-8.
  LogWriter& Line(std::string_view utf8) { return Raw(text::Cp932FromUtf8(utf8) + eol_); }
  // Bytes as they stand, no line end added.
  LogWriter& Raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
  }

  // "＜FORUM＞    ..." as the service names the forum a visit enters.
  LogWriter& Forum(std::string_view name) { return Line("＜" + std::string(name) + "＞    フォーラムへようこそ"); }
  // "－ LIB n ..." the heading of a library in the forum's list.
  LogWriter& Heading(int lib) { return Line("－ LIB " + std::to_string(lib) + " ツール置き場"); }
  // The number typed at the library prompt.
  LogWriter& Typed(int lib) { return Line("＞" + std::to_string(lib)); }
  LogWriter& Prompt() { return Line("LIB>1"); }
  LogWriter& Menu() {
    return Line("データライブラリ (1:データ一覧  2:検索  3:ｱｯﾌﾟﾛｰﾄﾞ（無料）  4:ﾀﾞｳﾝﾛｰﾄﾞ  E:終了)");
  }
  LogWriter& Header() { return Line("番号  ID       登録日付 バイト  参照   データ名"); }

  // One listing line: the number right-aligned in four columns, the ID,
  // the date, the size in seven columns, the references, the name in
  // twelve columns and the description. Columns are code page 932 bytes.
  static std::string FileLineBytes(int number, std::string_view id, std::string_view date, long size,
                                   std::string_view name, std::string_view description) {
    auto right = [](std::string s, std::size_t w) { return std::string(w > s.size() ? w - s.size() : 0, ' ') + s; };
    std::string n = text::Cp932FromUtf8(name);
    n.resize(std::max<std::size_t>(n.size(), 12), ' ');
    return right(std::to_string(number), 4) + "  " + std::string(id) + " " + std::string(date) + " " +
           right(std::to_string(size), 7) + right("15", 6) + "  " + n + " " + text::Cp932FromUtf8(description);
  }
  LogWriter& File(int number, std::string_view name, long size = 1000, std::string_view description = "説明",
                  std::string_view date = "97/05/12", std::string_view id = "ABC12345") {
    return Raw(FileLineBytes(number, id, date, size, name, description) + eol_);
  }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string eol_;
  std::string bytes_;
};

}  // namespace vu::catalog::fixture
