/*
 * Turns the program's arguments into one command's run and its exit status. Add registers commands
 * on a CLI11 tree and keeps a record of each; Run rewrites the "help COMMAND" form, Parse lets
 * CLI11 fill the options, and Dispatch picks the deepest command named and answers help, reports a
 * usage error or calls the command's run function. CLI11's own help is switched off and unknown
 * options are let through parsing, so that both are handled here. Commands have to be added before
 * Run, since parsing and the lookups go through the registered ones.
 */
#include "program/command_line.h"

#include <errno.h>
#include <string.h>

#include "program/message.h"
#include "program/program.h"

namespace framesig::cli {

namespace {

constexpr const char kGeneralHelpHead[] =
    "Usage: framesig COMMAND [OPTIONS] ...\n"
    "Records and checks the frame signatures of a video decoder's output with\n"
    "libframesig: sampled CRC-32 signatures of raw YUV frames (.yuvs references)\n"
    "or the decoder's MISR signatures from its per-frame metadata (.misr).\n"
    "\n"
    "Commands:\n";

constexpr const char kGeneralHelpTail[] =
    "\n"
    "INPUT is a file of raw frames or MISR metadata blocks; '-' reads standard\n"
    "input, e.g. a pipe from a decoder:\n"
    "  ffmpeg -i clip.mp4 -f rawvideo -pix_fmt nv12 - |\n"
    "      framesig check --ref clip.yuvs --size 1920x1080 --format nv12 -\n"
    "\n"
    "  -h, --help     show this help; 'framesig COMMAND --help' (or 'framesig help\n"
    "                 COMMAND') lists a command's options\n"
    "  --version      show the version\n";

// The word that asks for a command's help: "framesig help check".
constexpr const char kHelpCommand[] = "help";

// Where the summaries start in the program's list of commands.
constexpr size_t kUsageColumn = 36;

// An argument "--name=" gives an empty value; CLI11 would take the next
// argument as the value instead, so it is refused before parsing.
bool FindEmptyAttachedValue(int argc, char **argv, std::string *option) {
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    // After "--" everything is an operand, so a file named "--x=" is left alone.
    if (strcmp(argument, "--") == 0) {
      return false;
    }
    const size_t length = strlen(argument);
    // The first '=' must also be the last character: "--ref=" is caught, while "--ref=a=" has the
    // value "a=" and passes.
    if (length > 3 && strncmp(argument, "--", 2) == 0 && argument[length - 1] == '=' &&
        strchr(argument, '=') == argument + length - 1) {
      option->assign(argument, length - 1);
      return true;
    }
  }
  return false;
}

// CLI11's messages name an option as "--size: ..."; the option's name.
std::string OptionNamed(const std::string &message) {
  const size_t colon = message.find(':');
  return colon == std::string::npos ? std::string() : message.substr(0, colon);
}

// One line for what CLI11 refused, in the words of the rest of the command.
std::string DescribeParseError(const CLI::ParseError &error) {
  const std::string message = error.what();
  // CLI11 words this as "--size: 1 required TEXT missing"; the part before the colon becomes
  // "option --size needs a value".
  if (message.find(" required ") != std::string::npos &&
      message.find(" missing") != std::string::npos && !OptionNamed(message).empty()) {
    return "option " + OptionNamed(message) + " needs a value";
  }
  const size_t override = message.find(" was given a disallowed flag override");
  if (override != std::string::npos) {
    std::string name = message.substr(0, override);
    if (name.compare(0, 1, "-") != 0) {
      name = "--" + name;
    }
    return "option " + name + " takes no value";
  }
  return message;
}

// An option given an empty value ("--format ''") would read as one not
// given at all.
const CLI::Option *FindEmptyValue(const CLI::App &app) {
  for (const CLI::Option *option : app.get_options()) {
    // Flags take no value and have type size 0; positionals are operands, not options.
    if (option->get_positional() || option->get_type_size() == 0) {
      continue;
    }
    for (const std::string &value : option->results()) {
      if (value.empty()) {
        return option;
      }
    }
  }
  return nullptr;
}

}  // namespace

bool WriteAll(FILE *out, const std::string &text) {
  // errno is cleared first, so that a failure which sets none is told as EIO and not with a stale
  // code.
  errno = 0;
  const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
  // fwrite may only fill the buffer, so a full disc can show up first in fflush. ferror also
  // catches an earlier failed write to the stream.
  if (fflush(out) == 0 && written && ferror(out) == 0) {
    return true;
  }
  PrintError(std::string("cannot write to standard output: ") + strerror(errno != 0 ? errno : EIO));
  return false;
}

CommandLine::CommandLine() : root_(kProgramName, kProgramName) {
  // Without arguments this removes CLI11's help flag, which would end parsing with an exception;
  // help_ is a plain flag that Dispatch reads.
  root_.set_help_flag();
  // Lets an unknown word reach Dispatch, which names it as an unknown command.
  root_.allow_extras();
  root_.add_flag("-h,--help", help_);
  root_.add_flag("--version", version_);
}

CLI::App *CommandLine::Add(const CommandDefinition &definition, CLI::App *parent) {
  CLI::App *owner = parent != nullptr ? parent : &root_;
  // On the heap because CLI11 keeps a reference to command->help: the address must not change when
  // commands_ grows.
  std::unique_ptr<Command> command(new Command);
  command->definition = definition;
  command->app = owner->add_subcommand(definition.name, definition.summary);
  CLI::App *app = command->app;
  app->set_help_flag();
  // Unknown options are collected and named by Dispatch, with the command.
  app->allow_extras();
  // Applies to options added later, so it has to be set before the caller gets the App.
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->add_flag("-h,--help", command->help);
  if (definition.help.empty()) {
    app->formatter(std::make_shared<HelpFormatter>(
        HelpPage{definition.usage, definition.description, definition.unit}));
  }
  commands_.push_back(std::move(command));
  return app;
}

int CommandLine::Run(int argc, char **argv) {
  if (argc < 2 || strcmp(argv[1], kHelpCommand) != 0) {
    return Parse(argc, argv);
  }
  std::vector<char *> asked(argv, argv + argc);
  asked.erase(asked.begin() + 1);
  // argv holds writable strings, so this is a local array and not a literal; it lives until Parse
  // returns. "help check" becomes "check --help", and "help" alone becomes "--help".
  char help[] = "--help";
  asked.push_back(help);
  // Only command words may follow: "help check --ref" asks for nothing.
  for (size_t i = 1; i + 1 < asked.size(); ++i) {
    if (asked[i][0] == '-') {
      return UsageError(std::string("help takes the words of a command, not ") + asked[i], nullptr);
    }
  }
  // Keeps argv's closing null pointer, which the count passed on leaves out.
  asked.push_back(nullptr);
  return Parse(static_cast<int>(asked.size() - 1), asked.data());
}

int CommandLine::Parse(int argc, char **argv) {
  std::string empty;
  if (FindEmptyAttachedValue(argc, argv, &empty)) {
    // Nothing is parsed yet, so Chosen cannot tell the command; Named reads it from the raw
    // arguments.
    return UsageError("option " + empty + " has an empty value", Named(argc, argv));
  }
  try {
    root_.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    const Command *chosen = Chosen();
    return UsageError(DescribeParseError(error), chosen != nullptr ? chosen->app : nullptr);
  }
  return Dispatch();
}

// Answers in a fixed order: help comes before the checks here, so it is printed even if operands
// are missing, and the command's own check comes after those for empty values and unknown options,
// just before the run.
int CommandLine::Dispatch() {
  Command *command = Chosen();
  if (command == nullptr) {
    if (!root_.remaining().empty()) {
      return UsageError("unknown command '" + root_.remaining().front() + "'", nullptr);
    }
    if (version_) {
      return WriteAll(stdout, std::string(kProgramName) + " " + kProgramVersion + "\n")
                 ? kExitPassed
                 : kExitError;
    }
    if (!help_) {
      return UsageError("no command given", nullptr);
    }
    std::string text = kGeneralHelpHead;
    for (const auto &each : commands_) {
      // Lists top-level commands only, not those inside a group.
      if (each->app->get_parent() == &root_) {
        text += HelpItem(each->definition.usage, each->definition.summary, kUsageColumn);
      }
    }
    text += kGeneralHelpTail + ExitStatusHelp(HelpUnit::kFrame);
    return WriteAll(stdout, text) ? kExitPassed : kExitError;
  }
  const CLI::App *app = command->app;
  // help_ is set when --help stands before the command, as in "framesig --help check".
  if (command->help || help_) {
    const std::string text =
        !command->definition.help.empty() ? command->definition.help : app->help();
    return WriteAll(stdout, text) ? kExitPassed : kExitError;
  }
  const CLI::Option *empty = FindEmptyValue(*app);
  if (empty != nullptr) {
    return UsageError("option " + empty->get_name() + " has an empty value", app);
  }
  for (const std::string &extra : app->remaining()) {
    if (extra != "--") {
      return UsageError("unknown option " + extra + " for " + Path(app), app);
    }
  }
  if (!command->definition.run) {
    return UsageError(Path(app) + " needs a command", app);
  }
  std::string error;
  if (command->definition.check && !command->definition.check(*app, &error)) {
    return UsageError(error, app);
  }
  return command->definition.run();
}

// The command the first word that is not an option names, before parsing.
const CLI::App *CommandLine::Named(int argc, char **argv) const {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      continue;
    }
    for (const auto &command : commands_) {
      if (command->app->get_parent() == &root_ && command->definition.name == argv[i]) {
        return command->app;
      }
    }
    break;
  }
  return nullptr;
}

// The deepest command on the command line.
CommandLine::Command *CommandLine::Chosen() {
  const CLI::App *app = &root_;
  Command *chosen = nullptr;
  for (;;) {
    // Without a filter CLI11 returns the subcommands it parsed, not those registered, so each step
    // goes one word deeper: root, report, merge.
    const auto subcommands = app->get_subcommands();
    if (subcommands.empty()) {
      return chosen;
    }
    app = subcommands.front();
    for (const auto &command : commands_) {
      if (command->app == app) {
        chosen = command.get();
      }
    }
  }
}

int CommandLine::UsageError(const std::string &message, const CLI::App *app) const {
  PrintError(message + SeeHelp(app));
  return kExitError;
}

std::string CommandLine::SeeHelp(const CLI::App *app) const {
  if (app == nullptr) {
    return " (see 'framesig --help')";
  }
  return " (see 'framesig " + Path(app) + " --help')";
}

// "check", "report merge": the command's words after the program's name.
std::string CommandLine::Path(const CLI::App *app) const {
  std::string path;
  for (; app != nullptr && app != &root_; app = app->get_parent()) {
    // Climbs from the command to the root, so each parent goes in front: "merge", then "report
    // merge".
    path = path.empty() ? app->get_name() : app->get_name() + " " + path;
  }
  return path;
}

}  // namespace framesig::cli
