// framesig (or another program) as a running process the test drives: its
// standard input is a pipe the test writes at its own pace, it can be sent
// signals, and its standard output can be a pipe nobody reads or a terminal.
#ifndef FRAMESIG_TESTS_CLI_PROCESS_H
#define FRAMESIG_TESTS_CLI_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {

class CliProcess {
 public:
  enum class Output {
    kFile,        // standard output goes to a file, read by Wait
    kClosedPipe,  // a pipe whose reader has gone: every write fails with EPIPE
  };

  // A shell command line, for a program other than framesig.
  struct Shell {
    std::string command;
  };

  // Starts framesig with the arguments.
  CliProcess(const std::vector<std::string> &arguments, Output output = Output::kFile);
  explicit CliProcess(const Shell &shell, Output output = Output::kFile);
  // Kills and reaps the process if the test has not waited for it.
  ~CliProcess();
  CliProcess(const CliProcess &) = delete;
  CliProcess &operator=(const CliProcess &) = delete;

  // Writes bytes to its standard input; false when they did not all go.
  bool Write(const std::string &bytes);
  void CloseInput();
  void Signal(int signal);
  // The file its standard output goes to (Output::kFile).
  std::string OutputPath() const { return dir_.File("stdout"); }
  // Closes its input, waits for it to end and returns what it printed; the
  // status is 128 + the signal's number when a signal ended it.
  RunResult Wait();

 private:
  void Start(const std::string &command, Output output);

  TempDir dir_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// Waits up to a few seconds until the file at path has at least lines
// lines; false when it did not.
bool WaitForLines(const std::string &path, size_t lines);

// Runs a shell command with standard output and standard error on a
// terminal (a pseudo-terminal the test reads); returns what the terminal
// got, exactly as it got it.
RunResult RunOnTerminal(const std::string &command);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_CLI_PROCESS_H
