/*
 * Builds shell command lines, runs them to completion and hands back status and output. Runs of
 * framesig and the PATH lookup go through RunShell, which sends both streams to files in a
 * temporary directory and reads them once the shell has ended.
 */
#include "cli_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <sstream>

#include "temp_dir.h"

namespace framesig_test {

std::vector<std::string> RunResult::ErrLines() const {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

RunResult RunShell(const std::string &command) {
  TempDir dir;
  const std::string out = dir.File("stdout");
  const std::string err = dir.File("stderr");
  // The parentheses make the redirections cover a whole pipeline or list, not just its last
  // command.
  const std::string line = "( " + command + " ) >" + ShellQuote(out) + " 2>" + ShellQuote(err);
  const int raw = system(line.c_str());
  RunResult result;
  // system gives -1 when it could not start the shell, which must not be decoded as a wait status.
  result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

std::string Framesig() {
  return TargetCommand(FRAMESIG_CLI);
}

std::string FramesigCommand(const std::vector<std::string> &arguments) {
  std::string command = Framesig();
  for (const std::string &argument : arguments) {
    command += " " + ShellQuote(argument);
  }
  return command;
}

RunResult RunFramesig(const std::vector<std::string> &arguments) {
  return RunShell(FramesigCommand(arguments));
}

bool HaveProgram(const std::string &name) {
  return RunShell("command -v " + ShellQuote(name)).status == 0;
}

std::string SamplesDir() {
  return std::string(FRAMESIG_SAMPLES_DIR) + "/";
}

std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Lines shorter than the prefix don't match; an empty prefix matches every line.
    if (line.compare(0, prefix.size(), prefix) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace framesig_test
