// The calls into the archiver library and the box that reports its errors.
#pragma once

#include <string>

namespace vu {

// The window handed to every archiver call; the file manager sets its own
// when it loads.
void SetArchiverWindow(void* window);
void* ArchiverWindow();

// Runs one archiver command line (UTF-8; converted to code page 932 for the
// library) with a fresh 1024-byte output buffer. A non-zero result is
// shown with ShowArchiverError before returning. The result is returned as
// the system compares it: the library's codes 0x8000-0xFFFF as the signed
// 16-bit numbers (0x8017 becomes -32745).
int RunArchiver(const std::string& command_line_utf8);

// "#:" + the code in decimal + CR + its message, in a box with the stop
// icon and OK only, titled with the program's title.
void ShowArchiverError(int code);

// The message of a code (taken as a 16-bit value), "未知のｴﾗｰです。" for one
// without a message of its own.
std::string ArchiverErrorMessage(int code);

// The code as the system compares it (see RunArchiver).
int ArchiverResult(int library_result);

}  // namespace vu
