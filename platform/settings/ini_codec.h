// The text form of the settings file.
//
//   [section]
//   key=value
//
// Blank lines and lines starting with ";" or "#" are comments. Blanks around
// names and values are not part of them. Whatever this form cannot hold is
// escaped with a backslash: "\\", "\n", "\r", "\t", "\xHH" for control bytes,
// bytes that are not UTF-8 and blanks at either end, "\=" in keys, "\]" in
// section names, and "\;", "\#", "\[" at the start of a key.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings/settings_store.h"

namespace vu::settings {

using Sections = std::vector<std::pair<std::string, Entries>>;

// Section and key names compare without regard to ASCII case, as the
// platform's own store did; the case of the first write is kept.
bool SameName(std::string_view a, std::string_view b);

// Sections whose keys are paths and compare exactly, case included (the
// jump directories "JampDir": /x/Docs/ and /x/docs/ are two folders).
bool KeysCompareExactly(std::string_view section);

// Whether two keys of `section` are the same key.
bool SameKey(std::string_view section, std::string_view a, std::string_view b);

enum class Field { Section, Key, Value };

std::string EscapeField(std::string_view text, Field field);
std::string UnescapeField(std::string_view text);

// Fills `out` with every section and key that can be read, in file order
// (sections of the same name are merged, names compare without ASCII case).
// False when any part of the text could not be read: a line that is neither a
// comment, a section nor a key, a key before the first section, a key given
// twice, or a NUL byte.
bool ParseIni(std::string_view text, Sections& out);

std::string FormatIni(const Sections& sections);

}  // namespace vu::settings
