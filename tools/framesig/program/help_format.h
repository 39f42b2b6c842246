// The one style of every command's help: a usage line that names the
// program, what the command does, its operands and options in two columns
// wrapped to a terminal's width, and the exit statuses. A command whose help
// is written by hand (check, record, info) ends it with ExitStatusHelp; the
// others get theirs from their CLI11 options through HelpFormatter.
#ifndef FRAMESIG_TOOLS_PROGRAM_HELP_FORMAT_H
#define FRAMESIG_TOOLS_PROGRAM_HELP_FORMAT_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace framesig::cli {

// The width help is wrapped to, and the column the descriptions start in.
constexpr size_t kHelpWidth = 80;
constexpr size_t kHelpColumn = 24;
constexpr size_t kExitStatusColumn = 8;

// What a command's exit statuses tell of: the frames of check and record,
// the streams of a suite, a reference shown by info.
enum class HelpUnit { kFrame, kStream, kReference, kHistory };

// The exit statuses, every one the program can end with, as the last
// paragraph of a help.
std::string ExitStatusHelp(HelpUnit unit);

// "  NAME  text", the text wrapped at kHelpWidth and continued in column; a
// name too long for its column has the text after two spaces.
std::string HelpItem(const std::string &name, const std::string &text, size_t column = kHelpColumn);

// text wrapped at kHelpWidth, every line indented by indent.
std::string WrapHelp(const std::string &text, size_t indent);

struct HelpPage {
  std::string usage;        // after "Usage: framesig ": "suite [OPTIONS] MANIFEST"
  std::string description;  // a paragraph, wrapped when shown
  HelpUnit unit = HelpUnit::kFrame;
};

// A command's help from its options: each option by its names and its
// type name ("-j, --jobs N"), its description and its default; options of a
// group (CLI::Option::group) under the group's name; the commands of a
// command group under "Commands:".
class HelpFormatter : public CLI::FormatterBase {
 public:
  explicit HelpFormatter(HelpPage page) : page_(std::move(page)) {}
  std::string make_help(const CLI::App *app, std::string name,
                        CLI::AppFormatMode mode) const override;

 private:
  HelpPage page_;
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_HELP_FORMAT_H
