// The archiver's command-line syntax: a command letter, switches, the
// archive, then names; a name that ends in "/" is the base or destination
// directory. Double quotes group a name with blanks (the quotes are removed).
#pragma once

#include <string>
#include <vector>

namespace vu::unlha {

struct CommandLine {
  char command = 0;                // 'a', 'x', 't', 'l' (lower case)
  std::string switches;            // the switch letters and values as given, e.g. "d1r2a1"
  std::string archive;             // code page 932, as given
  std::string directory;           // the base or destination directory ("" when none)
  std::vector<std::string> names;  // the names after the archive, directory left out
};

// Fills `out` and returns 0, or kErrorCommand for an unknown command or a
// malformed switch, kErrorNoArchiveName when no archive is named.
int ParseCommandLine(const std::string& text, CommandLine& out);

// The command letter of a word ("a", "x", "t", "l", either case), or 0.
char ParseCommandLetter(const std::string& word);

// Appends the letters and values of a switch word such as "-r2a1" to
// `switches`; false when the word is not a well-formed switch.
bool ParseSwitch(const std::string& word, std::string& switches);

// Takes a word after the archive: the first that ends in "/" is the
// directory, every other a name.
void AddName(const std::string& word, CommandLine& out);

// Splits into words at blanks and tabs; "..." groups, the quotes dropped.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace vu::unlha
