// The program's command line: its commands, each with its options, parsed
// with CLI11. A command is added by a registration function of its own
// (RegisterCheckCommand, ...) that declares its options on the CLI::App it
// gets and says what to check and what to run.
#ifndef FRAMESIG_TOOLS_PROGRAM_COMMAND_LINE_H
#define FRAMESIG_TOOLS_PROGRAM_COMMAND_LINE_H

#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "program/help_format.h"

namespace framesig::cli {

// What a command returns, and the program exits with.
enum ExitStatus {
  kExitPassed = 0,  // every frame passed (or was recorded)
  kExitFailed = 1,  // some frame failed its check
  kExitError = 2,   // usage error, or an input, output or reference problem
};

struct CommandDefinition {
  std::string name;     // the word on the command line: "check"
  std::string usage;    // its synopsis after "framesig ": "check --ref REF [OPTIONS] INPUT"
  std::string summary;  // one line for the program's help: "check INPUT against a reference"
  // What --help prints; empty formats the help from the options
  // (HelpFormatter), after the usage and this description.
  std::string help;
  std::string description;
  HelpUnit unit = HelpUnit::kFrame;
  // Called after parsing when --help was not given: the usage errors CLI11
  // cannot see (operand counts, option values). Returns false with a
  // one-line *error. May be empty.
  std::function<bool(const CLI::App &app, std::string *error)> check;
  // Does the work and returns the exit status. Empty for a group of
  // commands ("report" of "report merge"), which needs one of them.
  std::function<int()> run;
};

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine &) = delete;
  CommandLine &operator=(const CommandLine &) = delete;

  // Adds a command under parent (nullptr: the program itself) and returns
  // its App, for the command's options and operands. Every command gets
  // -h/--help, and takes the last value of an option given twice.
  CLI::App *Add(const CommandDefinition &definition, CLI::App *parent = nullptr);

  // Parses the command line, runs the command chosen and returns the exit
  // status; a usage error is one line on standard error and status 2.
  // "framesig help COMMAND..." is "framesig COMMAND... --help".
  int Run(int argc, char **argv);

 private:
  struct Command {
    CommandDefinition definition;
    CLI::App *app = nullptr;
    bool help = false;
  };

  int Parse(int argc, char **argv);
  int Dispatch();
  Command *Chosen();
  const CLI::App *Named(int argc, char **argv) const;
  int UsageError(const std::string &message, const CLI::App *app) const;
  std::string SeeHelp(const CLI::App *app) const;
  std::string Path(const CLI::App *app) const;

  CLI::App root_;
  bool help_ = false;
  bool version_ = false;
  std::vector<std::unique_ptr<Command>> commands_;
};

// Writes text to out (standard output) and flushes it; when it did not all
// get there (a full disc, a closed pipe) says so and returns false.
bool WriteAll(FILE *out, const std::string &text);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_COMMAND_LINE_H
