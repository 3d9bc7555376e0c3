// Code page 932 (the Microsoft Shift_JIS table, ICU "windows-31j") at the
// edge of the program: catalog files, masks, exports, the viewer, the log
// import and archiver names. Inside, text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vu::text {

// UTF-8 to code page 932; a character the code page cannot hold becomes "?".
// Invalid UTF-8 bytes become "?" too.
std::string Cp932FromUtf8(std::string_view utf8);

// Code page 932 to UTF-8; a byte sequence that is not valid code page 932
// becomes U+FFFD.
std::string Utf8FromCp932(std::string_view cp932);

}  // namespace vu::text
