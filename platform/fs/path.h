// Path helpers shared by every subsystem.
#pragma once

#include <string>
#include <string_view>

namespace vu {

// Appends "/" unless the path already ends in one, so the root stays "/".
std::string WithSeparator(std::string_view path);

// The last component of a path ("" for "/").
std::string BaseName(std::string_view path);

// The parent of a path ("/" for "/a" and for "/").
std::string ParentPath(std::string_view path);

// Joins a directory and a name with one separator.
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace vu
