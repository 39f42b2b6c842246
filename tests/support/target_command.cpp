/*
 * Builds an argument vector or a quoted shell command that puts the words of the null-terminated
 * kTargetEmulator list, if it has any, ahead of the program.
 */
#include "target_command.h"

#include "target_emulator.h"

namespace framesig_test {

namespace {

std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
  for (const char *const *word = kTargetEmulator; *word != nullptr; ++word) {
    words.push_back(*word);
  }
  return words;
}

}  // namespace

std::string ShellQuote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::vector<std::string> TargetArgv(const std::string &program) {
  std::vector<std::string> argv = EmulatorWords();
  argv.push_back(program);
  return argv;
}

std::string TargetCommand(const std::string &program) {
  std::string command;
  for (const std::string &word : TargetArgv(program)) {
    command += (command.empty() ? "" : " ") + ShellQuote(word);
  }
  return command;
}

}  // namespace framesig_test
