/*
 * Turns lists of words into command lines a POSIX shell splits back into the same words.
 * ShellCommand quotes every word, while ReadableCommand leaves bare those made up of harmless
 * characters.
 */
#include "shell_words.h"

#include <string.h>

namespace framesig::cli {

namespace {

// Characters no POSIX shell gives a meaning in a word.
constexpr char kPlainPunctuation[] = "-_./,:=+@%^";

bool Plain(const std::string &word) {
  if (word.empty()) {
    // Left bare, an empty word would vanish from the command line; quoted it is ''.
    return false;
  }
  for (char c : word) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && strchr(kPlainPunctuation, c) == nullptr) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ShellQuote(const std::string &word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added,
      // and a new quote opened.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellCommand(const std::vector<std::string> &words) {
  std::string line;
  for (const std::string &word : words) {
    line += (line.empty() ? "" : " ") + ShellQuote(word);
  }
  return line;
}

std::string ReadableCommand(const std::vector<std::string> &words) {
  std::string line;
  for (const std::string &word : words) {
    line += (line.empty() ? "" : " ") + (Plain(word) ? word : ShellQuote(word));
  }
  return line;
}

}  // namespace framesig::cli
