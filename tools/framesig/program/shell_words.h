// Words as a POSIX shell reads them, for command lines the program runs on
// another machine and for command lines it shows.
#ifndef FRAMESIG_TOOLS_PROGRAM_SHELL_WORDS_H
#define FRAMESIG_TOOLS_PROGRAM_SHELL_WORDS_H

#include <string>
#include <vector>

namespace framesig::cli {

// word quoted for a POSIX shell: 'it'\''s'.
std::string ShellQuote(const std::string &word);
// The words as one shell command line, each quoted.
std::string ShellCommand(const std::vector<std::string> &words);
// The words as a person would type them: only the words a shell would
// otherwise split, expand or take apart are quoted.
std::string ReadableCommand(const std::vector<std::string> &words);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_SHELL_WORDS_H
