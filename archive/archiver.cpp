/*
 * Turns a UTF-8 command line into one library call and its result into a signed code, a message
 * and, on failure, a box. RunArchiver drives the rest: it converts the text, calls Unlha with the
 * shared window handle, normalises the result and reports anything but zero. The handle stays null
 * until SetArchiverWindow is called.
 */
#include "archive/archiver.h"

#include <vector>

#include "platform/text/cp932.h"
#include "platform/ui/message_box.h"
#include "unlha/unlha.h"

namespace vu {
namespace {

void* g_window = nullptr;

// Messages of the codes 0x8005 to 0x8029, in order.
const char* const kMessages[] = {
    "解凍する為のﾃﾞｨｽｸの空きが足りません。",
    "解凍先のﾌｧｲﾙはﾘｰﾄﾞｵﾝﾘｰです。",
    "ﾕｰｻﾞｰによって解凍をｽｷｯﾌﾟされました。",
    "未知の圧縮ﾀｲﾌﾟです。",
    "メソットのｴﾗｰです。",
    "ﾊﾟｽﾜｰﾄﾞの入ったﾌｧｲﾙです。",
    "ﾊﾞｰｼﾞｮﾝが違います。",
    "格納ﾌｧｲﾙのﾁｪｯｸｻﾑが合っていません。",
    "解凍時にﾌｧｲﾙを開けませんでした。",
    "より新しいﾌｧｲﾙが解凍先に存在しています。",
    "ﾌｧｲﾙは解凍先に存在していません。",
    "既にﾌｧｲﾙが存在します。",
    "ﾌｧｲﾙが多すぎます。",
    "ﾌｫﾙﾀﾞが作成できません。",
    "解凍中に書き込みｴﾗｰが生じました。",
    "LZH ﾌｧｲﾙのﾊﾌﾏﾝｺｰﾄﾞが壊れています。",
    "LZH ﾌｧｲﾙのｺﾒﾝﾄﾍｯﾀﾞが壊れています。",
    "LZH ﾌｧｲﾙのﾍｯﾀﾞのﾁｪｯｸｻﾑが合っていません。",
    "LZH ﾌｧｲﾙのﾍｯﾀﾞが壊れています。",
    "LZH ﾌｧｲﾙを開く事が出来ません。",
    "LZH ﾌｧｲﾙ名の指定がされていません。",
    "LZH ﾌｧｲﾙの読み込み時に読み込みｴﾗｰが出ました。",
    "指定されたﾌｧｲﾙは LZH ﾌｧｲﾙではありません。",
    "ｺﾏﾝﾄﾞ指定が間違っています。",
    "作業用のためのﾋｰﾌﾟﾒﾓﾘが不足しています。",
    "ｸﾞﾛｰﾊﾞﾙﾒﾓﾘが不足しています。",
    "既に UNLHA32.DLL が動作中です。",
    "ﾕｰｻﾞｰによって解凍を中断されました。",
    "UnlhaOpenArchive() で書庫ﾌｧｲﾙとﾊﾝﾄﾞﾙを関連付ける前に UnlhaFindFirst() 等の API を使用した。",
    "UnlhaFindFirst() を使用する前に UnlhaFindNext() が呼ばれた。または，これらの API を呼び出す前に UnlhaGetFileName() 等の API が呼ばれた。",
    "UNLHA32.DLL でｻﾎﾟｰﾄされていない API が使用されました。",
    "日付及び時間の指定形式が間違っています。",
    "作業ﾌｧｲﾙがｵｰﾌﾟﾝできません。",
    "ﾌｫﾙﾀﾞのﾊﾟｽが長すぎます。",
    "書き込み専用属性の書庫ﾌｧｲﾙに対する操作はできません。",
    "すでに同じ名前のﾌｧｲﾙが書庫に格納されています。",
    "指定されたﾌｫﾙﾀﾞには LZH ﾌｧｲﾙがありませんでした。",
};
constexpr int kFirstCode = 0x8005;
constexpr int kLastCode = 0x8029;
// The table is indexed by code minus kFirstCode, so a message added or dropped without moving the
// range stops the build: 0x8029 - 0x8005 + 1 = 37.
static_assert(sizeof kMessages / sizeof kMessages[0] == kLastCode - kFirstCode + 1);

}  // namespace

void SetArchiverWindow(void* window) { g_window = window; }
void* ArchiverWindow() { return g_window; }

// Numbers outside 0x8000-0xFFFF pass unchanged, zero and negative ones included, so applying this
// twice gives the same result as once.
int ArchiverResult(int r) {
  return r >= 0x8000 && r <= 0xFFFF ? static_cast<int>(static_cast<int16_t>(r)) : r;
}

std::string ArchiverErrorMessage(int code) {
  int c = code & 0xFFFF;
  // Both forms of a code are accepted: 0x801C and -32740 each give c = 0x801C and index 23. The
  // comparison with the whole code turns away a number that matches in its low 16 bits alone, such
  // as 0x1801C.
  if (c >= kFirstCode && c <= kLastCode && (code == c || ArchiverResult(c) == code)) return kMessages[c - kFirstCode];
  return "未知のｴﾗｰです。";
}

void ShowArchiverError(int code) {
  ui::MsgBox("#:" + std::to_string(code) + "\r" + ArchiverErrorMessage(code), ui::MsgButtons::Ok,
             ui::MsgIcon::Critical);
}

int RunArchiver(const std::string& command_line_utf8) {
  std::string line = text::Cp932FromUtf8(command_line_utf8);
  std::vector<char> output(1024, '\0');
  // Nothing reads the output buffer afterwards; the return value alone decides between success and
  // the error box.
  int r = ArchiverResult(Unlha(g_window, line.c_str(), output.data(), static_cast<unsigned long>(output.size())));
  if (r != 0) ShowArchiverError(r);
  return r;
}

}  // namespace vu
