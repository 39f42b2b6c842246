#include "options.h"

#include <string.h>

#include <vector>

#include "cli.h"
#include "number.h"

namespace framesig_cli {

namespace {

// Which commands accept an option.
constexpr unsigned kRecord = 1u << 0;
constexpr unsigned kCheck = 1u << 1;
constexpr unsigned kInfo = 1u << 2;
constexpr unsigned kStreams = kRecord | kCheck;
constexpr unsigned kAll = kRecord | kCheck | kInfo;

constexpr uint64_t kMaxLogMask = 0xFFFFFFFFu;
constexpr uint64_t kMaxPayloadSize = 0x7FFFFFFFu;
constexpr uint64_t kMaxFrames = 0xFFFFFFFFFFFFull;

enum class OptionId {
  kOutput,
  kRef,
  kKind,
  kSize,
  kFormat,
  kStride,
  kPlaneHeight,
  kCrop,
  kPayloadSize,
  kSearch,
  kSkipDuplicates,
  kSkip,
  kFrames,
  kQuiet,
  kJson,
  kJunit,
  kVerbose,
  kDebug,
  kLogMask,
  kHelp,
};

struct OptionDef {
  const char *name;  // without the leading "--"
  char shortName;    // 0 when there is none
  bool takesValue;
  unsigned commands;
  OptionId id;
};

constexpr OptionDef kOptions[] = {
    {"output", 'o', true, kRecord, OptionId::kOutput},
    {"ref", 0, true, kCheck, OptionId::kRef},
    {"kind", 0, true, kAll, OptionId::kKind},
    {"size", 0, true, kStreams, OptionId::kSize},
    {"format", 0, true, kStreams, OptionId::kFormat},
    {"stride", 0, true, kStreams, OptionId::kStride},
    {"plane-height", 0, true, kStreams, OptionId::kPlaneHeight},
    {"crop", 0, true, kStreams, OptionId::kCrop},
    {"payload-size", 0, true, kStreams, OptionId::kPayloadSize},
    {"search", 0, false, kCheck, OptionId::kSearch},
    {"skip-duplicates", 0, false, kCheck, OptionId::kSkipDuplicates},
    {"skip", 0, true, kCheck, OptionId::kSkip},
    {"frames", 0, true, kStreams, OptionId::kFrames},
    {"quiet", 'q', false, kStreams, OptionId::kQuiet},
    {"json", 0, true, kStreams, OptionId::kJson},
    {"junit", 0, true, kStreams, OptionId::kJunit},
    {"verbose", 'v', false, kAll, OptionId::kVerbose},
    {"debug", 0, false, kAll, OptionId::kDebug},
    {"log-mask", 0, true, kAll, OptionId::kLogMask},
    {"help", 'h', false, kAll, OptionId::kHelp},
};

// The library's log masks behind --verbose and --debug: info messages and
// progress marks; then everything, MISR buffer dumps included.
constexpr uint32_t kVerboseLogMask = 1;
constexpr uint32_t kDebugLogMask = 15;

constexpr const char kGeneralHelp[] =
    "Usage: framesig COMMAND [OPTIONS] ...\n"
    "Records and checks the frame signatures of a video decoder's output with\n"
    "libframesig: sampled CRC-32 signatures of raw YUV frames (.yuvs references)\n"
    "or the decoder's MISR signatures from its per-frame metadata (.misr).\n"
    "\n"
    "Commands:\n"
    "  record -o REF [OPTIONS] INPUT     record a new reference from INPUT\n"
    "  check --ref REF [OPTIONS] INPUT   check INPUT against a reference\n"
    "  info REF                          show a reference's kind and entry count\n"
    "\n"
    "INPUT is a file of raw frames or MISR metadata blocks; '-' reads standard\n"
    "input, e.g. a pipe from a decoder:\n"
    "  ffmpeg -i clip.mp4 -f rawvideo -pix_fmt nv12 - |\n"
    "      framesig check --ref clip.yuvs --size 1920x1080 --format nv12 -\n"
    "\n"
    "  -h, --help     show this help; 'framesig COMMAND --help' lists its options\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 every frame passed, 1 some frame failed, 2 usage or I/O error.\n";

constexpr const char kInputHelp[] =
    "\nKind (from REF's extension, .yuvs: CRC, .misr: MISR, unless given):\n"
    "  --kind crc|misr       the reference's kind; must agree with a known extension\n"
    "\nCRC input, raw frames one after another:\n"
    "  --size WxH            picture size in pixels (required)\n"
    "  --format FMT          nv12 (default) or nv21: two planes, interleaved chroma;\n"
    "                        i420 or yv12: three planes\n"
    "  --stride BYTES        bytes per luma row in the buffer (default: the width)\n"
    "  --plane-height ROWS   rows of the luma plane in the buffer, e.g. 1088 for a\n"
    "                        1080-line picture (default: the height)\n"
    "  --crop X,Y,W,H        the region that is signed (default: the whole picture)\n"
    "\nMISR input, the decoder's metadata blocks one after another:\n"
    "  --payload-size BYTES  size of one block (default 800, at least 800)\n"
    "\nRun:\n"
    "  --frames N            stop after the first N frames of INPUT\n"
    "\nReports (a line per frame and a summary on standard output):\n"
    "  -q, --quiet           print the summary only\n"
    "  --json FILE           write the per-frame results and the summary as JSON\n"
    "  --junit FILE          write a JUnit XML report: one test case per stream\n"
    "                        (FILE '-': standard output, instead of the text)\n"
    "\nThe library's own log, on standard error:\n"
    "  -v, --verbose         info messages and progress marks (mask 1)\n"
    "  --debug               everything, debug messages included (mask 15)\n"
    "  --log-mask N          any mask (default 0: silent)\n"
    "\nExit status: 0 every frame passed, 1 some frame failed, 2 usage or I/O error.\n";

constexpr const char kRecordHelp[] =
    "Usage: framesig record -o REF [OPTIONS] INPUT\n"
    "Records the signature of every frame of INPUT ('-': standard input) into the\n"
    "new reference REF; an existing REF is replaced. Each frame is on disc as soon\n"
    "as it is recorded, so an interrupted run keeps every frame recorded so far.\n"
    "\n"
    "  -o, --output REF      the reference to write\n";

constexpr const char kCheckHelp[] =
    "Usage: framesig check --ref REF [OPTIONS] INPUT\n"
    "Checks the signature of every frame of INPUT ('-': standard input) against the\n"
    "reference REF. Verdicts: match, mismatch, reorder (found further on in REF),\n"
    "duplicate (REF repeats a signature), reference ended, skipped, unsupported.\n"
    "In sequential mode reference entries left over after the last frame fail the\n"
    "run too, unless --frames limits it. MISR signatures that read all zeros or all\n"
    "ones (a block powered down or not clocked) are flagged as suspicious.\n"
    "\n"
    "  --ref REF             the reference to check against\n"
    "  --search              look every frame up anywhere in REF instead of taking\n"
    "                        REF's entries in order\n"
    "  --skip-duplicates     pass over REF entries repeating the previous signature\n"
    "  --skip FRAMES         frames of INPUT not to compare: a comma-separated list\n"
    "                        of 0-based frame numbers and ranges, e.g. 0,5,10-12.\n"
    "                        A skipped CRC frame consumes its reference entry; a\n"
    "                        skipped MISR frame does not (the next frame meets the\n"
    "                        skipped frame's set)\n";

constexpr const char kInfoHelp[] =
    "Usage: framesig info [--kind crc|misr] REF\n"
    "Shows the kind of the reference REF (from its extension, or --kind) and the\n"
    "number of entries it holds: CRC values, or MISR lines (one per buffer and\n"
    "field of every frame).\n"
    "\n"
    "  --kind crc|misr       the reference's kind, when its extension does not tell\n"
    "  -v, --verbose, --debug, --log-mask N   the library's log, as for check\n";

unsigned CommandBit(Command command) {
  switch (command) {
    case Command::kRecord:
      return kRecord;
    case Command::kCheck:
      return kCheck;
    case Command::kInfo:
      return kInfo;
    case Command::kNone:
      break;
  }
  return 0;
}

bool ParseCommand(const char *word, Command *command) {
  if (strcmp(word, "record") == 0) {
    *command = Command::kRecord;
  } else if (strcmp(word, "check") == 0) {
    *command = Command::kCheck;
  } else if (strcmp(word, "info") == 0) {
    *command = Command::kInfo;
  } else {
    return false;
  }
  return true;
}

// Finds the option that argument names; *value receives an attached value
// ("--size=176x144"), and *attached tells whether there was one.
const OptionDef *FindOption(const std::string &argument, std::string *value, bool *attached) {
  *attached = false;
  std::string name;
  if (argument.size() == 2 && argument[0] == '-' && argument[1] != '-') {
    for (const OptionDef &def : kOptions) {
      if (def.shortName == argument[1]) {
        return &def;
      }
    }
    return nullptr;
  }
  if (argument.compare(0, 2, "--") != 0) {
    return nullptr;
  }
  name = argument.substr(2);
  const size_t equals = name.find('=');
  if (equals != std::string::npos) {
    *value = name.substr(equals + 1);
    *attached = true;
    name.resize(equals);
  }
  for (const OptionDef &def : kOptions) {
    if (name == def.name) {
      return &def;
    }
  }
  return nullptr;
}

std::string SeeHelp(Command command) {
  if (command == Command::kNone) {
    return " (see 'framesig --help')";
  }
  return std::string(" (see 'framesig ") + CommandName(command) + " --help')";
}

bool SetKind(const std::string &value, Options *options, std::string *error) {
  if (value == "crc") {
    options->kind = KindChoice::kCrc;
  } else if (value == "misr") {
    options->kind = KindChoice::kMisr;
  } else {
    *error = "--kind must be crc or misr, not '" + value + "'";
    return false;
  }
  return true;
}

bool SetPayloadSize(const std::string &value, Options *options, std::string *error) {
  uint64_t size = 0;
  if (!ParseDecimal(value, kMaxPayloadSize, &size)) {
    *error = "--payload-size must be a number of bytes, not '" + value + "'";
    return false;
  }
  options->payloadSizeGiven = true;
  options->payloadSize = static_cast<uint32_t>(size);
  return true;
}

bool SetFrames(const std::string &value, Options *options, std::string *error) {
  if (!ParseDecimal(value, kMaxFrames, &options->frames) || options->frames == 0) {
    *error = "--frames must be a number of frames of at least 1, not '" + value + "'";
    return false;
  }
  options->framesGiven = true;
  return true;
}

bool SetLogMask(const std::string &value, Options *options, std::string *error) {
  uint64_t mask = 0;
  if (!ParseDecimalOrHex(value, kMaxLogMask, &mask)) {
    *error = "--log-mask must be a 32-bit number (decimal or 0x hex), not '" + value + "'";
    return false;
  }
  options->logMask = static_cast<uint32_t>(mask);
  return true;
}

// Stores the value of one option.
bool Apply(OptionId id, const std::string &value, Options *options, std::string *error) {
  switch (id) {
    case OptionId::kOutput:
    case OptionId::kRef:
      options->reference = value;
      return true;
    case OptionId::kKind:
      return SetKind(value, options, error);
    case OptionId::kSize:
      options->geometry.size = value;
      return true;
    case OptionId::kFormat:
      options->geometry.format = value;
      return true;
    case OptionId::kStride:
      options->geometry.stride = value;
      return true;
    case OptionId::kPlaneHeight:
      options->geometry.planeHeight = value;
      return true;
    case OptionId::kCrop:
      options->geometry.crop = value;
      return true;
    case OptionId::kPayloadSize:
      return SetPayloadSize(value, options, error);
    case OptionId::kSearch:
      options->search = true;
      return true;
    case OptionId::kSkipDuplicates:
      options->skipDuplicates = true;
      return true;
    case OptionId::kSkip:
      options->skip = value;
      return true;
    case OptionId::kFrames:
      return SetFrames(value, options, error);
    case OptionId::kQuiet:
      options->quiet = true;
      return true;
    case OptionId::kJson:
      options->jsonPath = value;
      return true;
    case OptionId::kJunit:
      options->junitPath = value;
      return true;
    case OptionId::kVerbose:
      options->logMask = kVerboseLogMask;
      return true;
    case OptionId::kDebug:
      options->logMask = kDebugLogMask;
      return true;
    case OptionId::kLogMask:
      return SetLogMask(value, options, error);
    case OptionId::kHelp:
      options->help = true;
      return true;
  }
  return true;
}

// The general options before a command: --help and --version only.
bool ParseGeneral(const std::string &argument, Options *options, std::string *error) {
  if (argument == "--help" || argument == "-h") {
    options->help = true;
  } else if (argument == "--version") {
    options->version = true;
  } else {
    *error = "unknown command '" + argument + "'" + SeeHelp(Command::kNone);
    return false;
  }
  return true;
}

bool RequireOperands(const Options &options, size_t count, std::string *error) {
  const Command command = options.command;
  if (count != 1) {
    const char *what = command == Command::kInfo ? "one REF" : "one INPUT";
    *error = std::string(CommandName(command)) + " takes " + what + ", not " +
             std::to_string(count) + SeeHelp(command);
    return false;
  }
  if (command == Command::kInfo) {
    return true;
  }
  if (options.reference.empty()) {
    *error = std::string(CommandName(command)) + " needs " +
             (command == Command::kRecord ? "-o REF" : "--ref REF") + SeeHelp(command);
    return false;
  }
  return true;
}

}  // namespace

const char *CommandName(Command command) {
  switch (command) {
    case Command::kRecord:
      return "record";
    case Command::kCheck:
      return "check";
    case Command::kInfo:
      return "info";
    case Command::kNone:
      break;
  }
  return kProgramName;
}

namespace {

// Reads the command word, and --help or --version before it; *index ends
// at the first argument after the command.
bool ParseLeading(int argc, char **argv, Options *options, int *index, std::string *error) {
  while (*index < argc && options->command == Command::kNone) {
    const std::string argument = argv[(*index)++];
    if (!ParseCommand(argument.c_str(), &options->command) &&
        !ParseGeneral(argument, options, error)) {
      return false;
    }
  }
  if (options->command == Command::kNone && !options->help && !options->version) {
    *error = "no command given" + SeeHelp(Command::kNone);
    return false;
  }
  return true;
}

// One option of the command at argv[*index - 1], with its value.
bool ParseOption(const std::string &argument, int argc, char **argv, int *index, Options *options,
                 std::string *error) {
  std::string value;
  bool attached = false;
  const OptionDef *def = FindOption(argument, &value, &attached);
  if (def == nullptr || (def->commands & CommandBit(options->command)) == 0) {
    *error = "unknown option " + argument + " for " + CommandName(options->command) +
             SeeHelp(options->command);
    return false;
  }
  if (def->takesValue && !attached) {
    if (*index >= argc) {
      *error = "option " + argument + " needs a value" + SeeHelp(options->command);
      return false;
    }
    value = argv[(*index)++];
  } else if (!def->takesValue && attached) {
    *error = "option --" + std::string(def->name) + " takes no value";
    return false;
  }
  return Apply(def->id, value, options, error);
}

}  // namespace

bool ParseOptions(int argc, char **argv, Options *options, std::string *error) {
  *options = Options();
  int index = 1;
  if (!ParseLeading(argc, argv, options, &index, error)) {
    return false;
  }
  if (options->command == Command::kNone) {
    return true;  // --help or --version
  }
  std::vector<std::string> operands;
  bool optionsEnded = false;
  while (index < argc) {
    const std::string argument = argv[index++];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (!ParseOption(argument, argc, argv, &index, options, error)) {
      return false;
    }
  }
  if (options->help) {
    return true;
  }
  if (!RequireOperands(*options, operands.size(), error)) {
    return false;
  }
  (options->command == Command::kInfo ? options->reference : options->input) = operands[0];
  return true;
}

void PrintHelp(FILE *out, Command command) {
  switch (command) {
    case Command::kRecord:
      fputs(kRecordHelp, out);
      fputs(kInputHelp, out);
      break;
    case Command::kCheck:
      fputs(kCheckHelp, out);
      fputs(kInputHelp, out);
      break;
    case Command::kInfo:
      fputs(kInfoHelp, out);
      break;
    case Command::kNone:
      fputs(kGeneralHelp, out);
      break;
  }
}

}  // namespace framesig_cli
