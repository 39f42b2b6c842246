// The command line: commands, options and their help texts.
#ifndef FRAMESIG_TOOLS_OPTIONS_H
#define FRAMESIG_TOOLS_OPTIONS_H

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace framesig_cli {

enum class Command { kNone, kRecord, kCheck, kInfo };

// --kind, or the kind told by the reference's extension.
enum class KindChoice { kFromExtension, kCrc, kMisr };

// Geometry options of raw YUV input, kept as given; geometry.cpp reads them.
struct GeometryArgs {
  std::string size;
  std::string format;
  std::string stride;
  std::string planeHeight;
  std::string crop;
  bool Any() const {
    return !size.empty() || !format.empty() || !stride.empty() || !planeHeight.empty() ||
           !crop.empty();
  }
};

struct Options {
  Command command = Command::kNone;
  bool help = false;      // --help: print the (command's) help and stop
  bool version = false;   // --version
  std::string input;      // INPUT of record and check ("-" is standard input)
  std::string reference;  // -o of record, --ref of check, the operand of info
  KindChoice kind = KindChoice::kFromExtension;
  GeometryArgs geometry;
  bool payloadSizeGiven = false;
  uint32_t payloadSize = 0;
  bool search = false;
  bool skipDuplicates = false;
  std::string skip;  // --skip FRAMES, parsed by frame_set.cpp
  bool framesGiven = false;
  uint64_t frames = 0;
  bool quiet = false;
  std::string jsonPath;
  std::string junitPath;
  uint32_t logMask = 0;  // the library's log stays silent unless asked
};

// Fills *options from the command line. On a usage error returns false and
// sets *error to a one-line message.
bool ParseOptions(int argc, char **argv, Options *options, std::string *error);

// The help of one command, or the general help for Command::kNone.
void PrintHelp(FILE *out, Command command);

// "record", "check", "info".
const char *CommandName(Command command);

}  // namespace framesig_cli

#endif  // FRAMESIG_TOOLS_OPTIONS_H
