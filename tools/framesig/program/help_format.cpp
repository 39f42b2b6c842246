/*
 * Builds help text as strings, either from CLI11's option objects or from names and texts that a
 * caller passes in. One word-wrapping routine lays out the paragraphs and the two-column rows
 * alike; its callers differ in the head they give it and in the indent of the lines that follow.
 * The formatter appends the pieces in a fixed order: usage, description, subcommands, options by
 * group and, last, the exit statuses. Wrapped pieces end with their own newline, so they are
 * joined without a separator.
 */
#include "program/help_format.h"

#include "program/program.h"

namespace framesig::cli {

namespace {

constexpr size_t kNameIndent = 2;
constexpr size_t kNameGap = 2;
// The group CLI11 puts an option in unless told otherwise.
constexpr const char kDefaultGroup[] = "Options";

// Short names come before long ones, and an empty names means that no separator is due yet: j and
// jobs give "-j, --jobs".
std::string OptionName(const CLI::Option &option) {
  std::string names;
  for (const std::string &name : option.get_snames()) {
    names += (names.empty() ? "-" : ", -") + name;
  }
  for (const std::string &name : option.get_lnames()) {
    names += (names.empty() ? "--" : ", --") + name;
  }
  const std::string type = option.get_type_name();
  // CLI11 gives a flag a type size of 0, as it takes no value, so no type name follows it.
  if (option.get_type_size() != 0 && !type.empty()) {
    names += " " + type;
  }
  return names;
}

std::string OptionText(const CLI::Option &option) {
  std::string text = option.get_description();
  const std::string byDefault = option.get_default_str();
  if (!byDefault.empty()) {
    text += " (default " + byDefault + ")";
  }
  return text;
}

bool Listed(const CLI::Option &option) {
  // -h/--help is the program's, told once in the program's own help.
  return !option.get_group().empty() && !option.check_lname("help");
}

}  // namespace

namespace {

// head, then the words of text after it, wrapped at kHelpWidth into lines
// indented by indent.
std::string Wrap(const std::string &head, const std::string &text, size_t indent) {
  std::string wrapped = head;
  // column counts the bytes on the current line, the head included; lineEmpty only tells whether a
  // word has been put on it yet.
  size_t column = head.size();
  bool lineEmpty = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    // Repeated spaces give empty words; dropping them leaves one space between words.
    if (word.empty()) {
      continue;
    }
    // The 1 is the space before the word: at column 74 a word of 5 ends at 80 and stays, one of 6
    // moves down. The first word of a line is never moved, so a word too long for the width runs
    // over it whole instead of looping.
    if (!lineEmpty && column + 1 + word.size() > kHelpWidth) {
      wrapped += "\n" + std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      wrapped += ' ';
      ++column;
    }
    wrapped += word;
    column += word.size();
    lineEmpty = false;
  }
  return wrapped + "\n";
}

}  // namespace

std::string WrapHelp(const std::string &text, size_t indent) {
  return Wrap(std::string(indent, ' '), text, indent);
}

std::string HelpItem(const std::string &name, const std::string &text, size_t column) {
  std::string head = std::string(kNameIndent, ' ') + name;
  // With column 24, "-j, --jobs N" makes a head of 14 and gets 10 spaces. A name of 20 still fits
  // with the minimum gap; one of 21 pushes its text to column 25, while continued lines stay at
  // 24.
  head += head.size() + kNameGap <= column ? std::string(column - head.size(), ' ')
                                           : std::string(kNameGap, ' ');
  return Wrap(head, text, column);
}

std::string ExitStatusHelp(HelpUnit unit) {
  const auto item = [](const char *status, const std::string &text) {
    return HelpItem(status, text, kExitStatusColumn);
  };
  std::string text = "\nExit status:\n";
  switch (unit) {
    case HelpUnit::kFrame:
      text += item("0", "every frame passed, or was recorded") +
              item("1", "some frame failed its check");
      break;
    case HelpUnit::kStream:
      text += item("0", "every stream passed (or no more failed than --fail-threshold)") +
              item("1", "some stream failed");
      break;
    // This unit lists no status 1: showing a reference checks nothing that could fail.
    case HelpUnit::kReference:
      text += item("0", "the reference was read");
      break;
    case HelpUnit::kHistory:
      text += item("0", "the history was read and no stream regressed") +
              item("1", "some stream regressed: it fails now and passed before");
      break;
  }
  // A run cut short still writes its reports whole, saying so.
  const std::string reports = unit == HelpUnit::kReference || unit == HelpUnit::kHistory
                                  ? std::string()
                                  : "; the reports say so";
  return text + item("2", "a usage error, or an input, output or reference problem") +
         item("130", "interrupted by SIGINT (Ctrl-C)" + reports) +
         item("143", "stopped by SIGTERM" + reports);
}

std::string HelpFormatter::make_help(const CLI::App *app, std::string, CLI::AppFormatMode) const {
  std::string text = std::string("Usage: ") + kProgramName + " " + page_.usage + "\n";
  if (!page_.description.empty()) {
    text += WrapHelp(page_.description, 0);
  }
  // Given a filter, get_subcommands looks through all the subcommands, not just those parsed; an
  // empty group hides one.
  const std::vector<const CLI::App *> commands =
      app->get_subcommands([](const CLI::App *sub) { return !sub->get_group().empty(); });
  if (!commands.empty()) {
    text += "\nCommands:\n";
    for (const CLI::App *command : commands) {
      text += HelpItem(command->get_name(), command->get_description());
    }
  }
  std::string group;
  bool first = true;
  for (const CLI::Option *option : app->get_options()) {
    if (!Listed(*option)) {
      continue;
    }
    const std::string name =
        option->get_positional() ? option->get_type_name() : OptionName(*option);
    // Options keep the order CLI11 returns them in, and a heading is written where the group
    // changes, so options of one group must be adjacent or its heading is repeated.
    if (first || option->get_group() != group) {
      group = option->get_group();
      text += group == kDefaultGroup ? "\n" : "\n" + group + ":\n";
      first = false;
    }
    text += HelpItem(name, OptionText(*option));
  }
  return text + ExitStatusHelp(page_.unit);
}

}  // namespace framesig::cli
