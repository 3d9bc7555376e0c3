/*
 * Turns an archiver command line into a CommandLine. ParseCommandLine has SplitWords cut the text,
 * then sorts the words by position: command letter, switches, archive, and the rest through
 * AddName. The other functions each take a single word and can be called on their own.
 */
#include "unlha/command_line.h"

#include <cctype>

#include "unlha/unlha.h"

namespace vu::unlha {

// Quotes may open inside a word: a"b c"d becomes the one word ab cd. An unclosed quote runs to the
// end of the text.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;  // "" is an empty word
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

char ParseCommandLetter(const std::string& word) {
  if (word.size() != 1) return 0;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  return c == 'a' || c == 'x' || c == 't' || c == 'l' ? c : 0;
}

bool ParseSwitch(const std::string& w, std::string& switches) {
  // Letters, each with an optional value, e.g. "-d1", "-r2a1", "-x1".
  if (w.size() < 2 || w[0] != '-' || !std::isalpha(static_cast<unsigned char>(w[1]))) return false;
  // Checks the complete word before appending, so a rejected switch leaves `switches` unchanged.
  for (size_t k = 1; k < w.size(); ++k) {
    unsigned char ch = static_cast<unsigned char>(w[k]);
    if (!std::isalnum(ch) && ch != '+' && ch != '=' && ch != '.' && ch != ',') return false;
  }
  switches += w.substr(1);
  return true;
}

int ParseCommandLine(const std::string& text, CommandLine& out) {
  out = CommandLine{};
  std::vector<std::string> words = SplitWords(text);
  if (words.empty() || (out.command = ParseCommandLetter(words[0])) == 0) return kErrorCommand;
  size_t i = 1;
  // A word that begins with "-" is a switch; paths here begin with "/".
  for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i)
    if (!ParseSwitch(words[i], out.switches)) return kErrorCommand;
  // A lone "-" ends the switch loop and counts as the archive, while a quoted empty word counts as
  // no archive.
  if (i >= words.size() || words[i].empty()) return kErrorNoArchiveName;
  out.archive = words[i++];
  for (; i < words.size(); ++i) AddName(words[i], out);
  return kOk;
}

void AddName(const std::string& w, CommandLine& out) {
  if (out.directory.empty() && !w.empty() && w.back() == '/') out.directory = w;
  else out.names.push_back(w);
}

}  // namespace vu::unlha
