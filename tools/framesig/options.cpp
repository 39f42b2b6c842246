/*
 * Turns the command lines of record, check and info into an Options and starts the matching run.
 * Each Register function creates a shared Parsed, has Define build a command whose callbacks hold
 * it, and then binds the CLI11 options to its fields. After parsing, the check callback converts
 * the values kept as text and sorts out the operands. The run callback relies on that result and
 * passes the Options to ShowInfo or RunStreams.
 */
#include "options.h"

#include <memory>
#include <vector>

#include "frame/number.h"
#include "framesig.h"
#include "info.h"
#include "log_priority.h"
#include "program/command_line.h"
#include "program/help_format.h"
#include "program/program.h"
#include "run.h"

namespace framesig::cli {

namespace {

// The largest 32-bit value, so the cast to uint32_t in SetLogMask loses no bits.
constexpr uint64_t kMaxLogMask = 0xFFFFFFFFu;
// This is 2^31 - 1, which also fits the uint32_t that SetPayloadSize casts to.
constexpr uint64_t kMaxPayloadSize = 0x7FFFFFFFu;
constexpr uint64_t kMaxFrames = 0xFFFFFFFFFFFFull;
// Frames --dump-failed writes at most: a bound the user sees, not a disc's.
constexpr uint64_t kMaxDumpLimit = 100000;
// A window holds this many frames' results at most: about 100 MB.
constexpr uint64_t kMaxWindow = 1u << 20;

// The library's log masks behind --verbose and --debug: info messages and
// progress marks; then everything, MISR buffer dumps included.
constexpr uint32_t kVerboseLogMask = 1;
// 15 sets bits 0 to 3, so it includes the bit of kVerboseLogMask.
constexpr uint32_t kDebugLogMask = 15;

// Shared by record and check: their Register functions put it between the command's own help and
// the exit statuses, so an edit here shows up in both. The leading newline separates it from the
// text before.
constexpr const char kInputHelp[] =
    "\nKind (from REF's extension, .yuvs: CRC, .misr: MISR, .framemd5, .md5 or\n"
    ".json: MD5, unless given):\n"
    "  --kind crc|misr|md5   the reference's kind; must agree with a known extension\n"
    "  MD5 references hold the MD5 of each frame's bytes as ffmpeg's rawvideo holds\n"
    "  them (planes packed, the crop applied): .framemd5 is ffmpeg -f framemd5,\n"
    "  .md5 one MD5 per line (a name may follow) or ffmpeg -f md5's one MD5=HASH\n"
    "  line for the whole stream, .json an object with an md5_checksums array.\n"
    "\nCRC input, raw frames one after another:\n"
    "  --size WxH            picture size in pixels (required)\n"
    "  --format FMT          nv12 (default) or nv21: two planes, interleaved chroma;\n"
    "                        i420 or yv12: three planes;\n"
    "                        10-bit, 16-bit little-endian samples: p010 (two planes,\n"
    "                        value in the high 10 bits) or i420p10 (three planes,\n"
    "                        value in the low 10 bits, ffmpeg's yuv420p10le)\n"
    "                        MD5 references only, three planes: i422, i444 (8-bit),\n"
    "                        i422p10, i444p10, i420p12 (16-bit samples);\n"
    "                        ffmpeg's -pix_fmt names are taken too (yuv422p10le)\n"
    "  --stride BYTES        bytes per luma row in the buffer (default: the width;\n"
    "                        10-bit: 2 x the width)\n"
    "  --plane-height ROWS   rows of the luma plane in the buffer, e.g. 1088 for a\n"
    "                        1080-line picture (default: the height)\n"
    "  --crop X,Y,W,H        the region that is signed (default: the whole picture)\n"
    "  --size and --crop are in pixels, --stride in bytes. The signature is the\n"
    "  library's over the frame's bytes: a 10-bit row is 2 x width bytes, and the\n"
    "  frame is signed exactly as an 8-bit frame of twice the width. A reference\n"
    "  checks only frames of the format it was recorded with.\n"
    "\nDecoded in-process (instead of INPUT), by FFmpeg's libraries:\n"
    "  --decode BITSTREAM    decode the first video stream of BITSTREAM and check\n"
    "                        each picture where the decoder wrote it: no pipe, no\n"
    "                        copy. The decoder gives the size and the format;\n"
    "                        --size and --format, when given, must agree with it,\n"
    "                        --crop is a window of the displayed picture. Pictures\n"
    "                        of a format framesig does not sign are refused, never\n"
    "                        converted\n"
    "  --hwaccel NAME        decode on hardware: a libavcodec hwaccel (vaapi,\n"
    "                        vdpau, cuda, qsv, drm, videotoolbox, mediacodec, ...)\n"
    "                        or a wrapper decoder's suffix (v4l2m2m: h264_v4l2m2m);\n"
    "                        the pictures are transferred to memory, then checked.\n"
    "                        One that is not available here is an error\n"
    "\nMISR input, the decoder's metadata blocks one after another:\n"
    "  --payload-size BYTES  size of one block (default 800, at least 800)\n"
    "\nRun:\n"
    "  --frames N            stop after the first N frames of INPUT\n"
    "\nReports (a line per frame and a summary on standard output):\n"
    "  -q, --quiet           print the summary only\n"
    "  --json FILE           write the per-frame results and the summary as JSON\n"
    "  --junit FILE          write a JUnit XML report: one test case per stream\n"
    "  A report FILE of '-' is standard output, in place of the text; one report\n"
    "  at most can go there.\n"
    "\nThe library's own log, on standard error:\n"
    "  -v, --verbose         info messages and progress marks (mask 1)\n"
    "  --debug               everything, debug messages included (mask 15)\n"
    "  --log-mask N          any mask (default 0: silent)\n";

// The range of --bands is not stated here; RegisterRecordCommand limits it to 1 to 65536.
constexpr const char kRecordHelp[] =
    "Usage: framesig record -o REF [OPTIONS] INPUT\n"
    "Records the signature of every frame of INPUT ('-': standard input) into the\n"
    "new reference REF. The frames go to REF.partial beside it, each on disc as\n"
    "soon as it is recorded, and REF.partial replaces REF when the run succeeds:\n"
    "a run that fails or is interrupted leaves REF as it was.\n"
    "\n"
    "  -o, --output REF      the reference to write\n"
    "  --force               replace REF when it already holds a reference\n"
    "  --decoder CMDLINE     the command line of the decoder that made INPUT, kept\n"
    "                        in the sidecar (framesig suite gives its own)\n"
    "  --bands N             also write REF.bands: a signature (the library's sampled\n"
    "                        CRC) of every band of N luma rows of each plane (chroma:\n"
    "                        the rows under them), for a check to name the rows of a\n"
    "                        mismatched frame that differ; REF itself is unchanged.\n"
    "                        CRC references of raw frames only\n"
    "Beside REF goes its sidecar REF.json: the kind, the layout (or the MISR block\n"
    "size), the frame count, this version, the decoder and the date. A check of REF\n"
    "takes the layout options it does not give from there, and refuses one that\n"
    "contradicts it.\n";

// The defaults 256 and 8 are written out as text, so they must be changed together with
// kDefaultCauseWindow and kDefaultDumpLimit in options.h.
constexpr const char kCheckHelp[] =
    "Usage: framesig check --ref REF [OPTIONS] INPUT\n"
    "       framesig check --stream-md5 HASH [OPTIONS] INPUT\n"
    "Checks the signature of every frame of INPUT ('-': standard input) against the\n"
    "reference REF. Verdicts: match, mismatch, reorder (found further on in REF),\n"
    "duplicate (REF repeats a signature), reference ended, skipped, unsupported.\n"
    "In sequential mode reference entries left over after the last frame fail the\n"
    "run too, unless --frames limits it. MISR signatures that read all zeros or all\n"
    "ones (a block powered down or not clocked) are flagged as suspicious.\n"
    "When REF has a sidecar REF.json (framesig record writes one), the layout\n"
    "options not given are taken from it, and one that contradicts it is refused.\n"
    "\n"
    "  --ref REF             the reference to check against\n"
    "  --stream-md5 HASH     check the MD5 of the whole stream (ffmpeg -f md5's\n"
    "                        MD5=HASH, or the bare hash): with --ref, as well as\n"
    "                        each frame, without it in place of a reference\n"
    "  --search              look every frame up anywhere in REF instead of taking\n"
    "                        REF's entries in order\n"
    "  --skip-duplicates     pass over REF entries repeating the previous signature\n"
    "  --skip FRAMES         frames of INPUT not to compare: a comma-separated list\n"
    "                        of 0-based frame numbers and ranges, e.g. 0,5,10-12.\n"
    "                        A skipped CRC frame consumes its reference entry; a\n"
    "                        skipped MISR frame does not (the next frame meets the\n"
    "                        skipped frame's set)\n"
    "  --window N            a frame's cause (match, mismatch, repeat, moved, extra;\n"
    "                        dropped for a reference entry) is reported at most N\n"
    "                        frames behind the newest frame (default 256)\n"
    "  --html FILE           write a self-contained HTML page: the stream's frames\n"
    "                        on a timeline coloured by cause, with the diagnosis\n"
    "  --all-frames          on a terminal, a line for every frame, not only for\n"
    "                        the faults (a pipe or a file always gets every frame)\n"
    "  --dump-failed DIR     write the raw bytes of the first failing frames, a file\n"
    "                        each (DIR/frame-000016.yuv), and DIR/index.json: each\n"
    "                        one's frame, cause and file, the format, size and\n"
    "                        stride, and an ffplay command line to show it\n"
    "  --dump-limit N        at most N frames (default 8)\n"
    "The result line is told by the causes, e.g. 'FAIL: reference frame 9 dropped;\n"
    "frame 16 repeats frame 15 (23 of 24 frames match)'; the library's statuses\n"
    "(match, reorder, reference ended, ...) are shown beside them.\n";

// Only the exit statuses follow this text, without kInputHelp, because info does not register the
// stream options.
constexpr const char kInfoHelp[] =
    "Usage: framesig info [--kind crc|misr|md5] REF\n"
    "Shows the kind of the reference REF (from its extension, or --kind) and the\n"
    "number of entries it holds: CRC values, or MISR lines (one per buffer and\n"
    "field of every frame).\n"
    "\n"
    "  --kind crc|misr|md5   the reference's kind, when its extension does not tell\n"
    "  -v, --verbose, --debug, --log-mask N   the library's log, as for check\n";

// What a command's options hold as given, before checking; then the
// checked Options.
struct Parsed {
  // The bound options write straight into this object, and the setters add the values that need
  // converting.
  Options options;
  // Every positional argument is collected, so that CheckOperands can count them. With --decode
  // the bitstream's path is added here as the single operand.
  std::vector<std::string> operands;
  // The members from here to logMask keep the raw text, so that a bad value can be quoted in a
  // message worded here.
  std::string kind;
  std::string payloadSize;
  std::string frames;
  std::string window;
  std::string dumpLimit;
  std::string logMask;
  std::string decode;
  // These pointers tell whether an option was given, through count() or the parse order. One that
  // a command does not register stays null and must be tested before use: info has no
  // --payload-size, for example. AddCommonOptions sets kindOption, verbose, debug and
  // logMaskOption for all three commands, so these need no such test.
  CLI::Option *decodeOption = nullptr;
  CLI::Option *hwaccelOption = nullptr;
  CLI::Option *kindOption = nullptr;
  CLI::Option *payloadSizeOption = nullptr;
  CLI::Option *framesOption = nullptr;
  CLI::Option *windowOption = nullptr;
  CLI::Option *dumpLimitOption = nullptr;
  CLI::Option *verbose = nullptr;
  CLI::Option *debug = nullptr;
  CLI::Option *logMaskOption = nullptr;
};

// On failure options->kind is left alone. Without --kind this is not called, and the kind stays
// kFromExtension.
bool SetKind(const std::string &value, Options *options, std::string *error) {
  uint32_t kind = 0;
  if (!host::KindOfOption(value, &kind)) {
    *error = "--kind must be " + host::KindOptions(", ", " or ") + ", not '" + value + "'";
    return false;
  }
  // Whatever KindOfOption accepts that is neither MISR nor MD5 ends up as kCrc, so a new kind
  // needs its own branch here.
  options->kind = kind == VIDEO_CRC_MODE_MISR ? host::KindChoice::kMisr
                  : kind == host::kMd5Kind    ? host::KindChoice::kMd5
                                              : host::KindChoice::kCrc;
  return true;
}

bool SetPayloadSize(const std::string &value, Options *options, std::string *error) {
  uint64_t size = 0;
  if (!host::ParseDecimal(value, kMaxPayloadSize, &size)) {
    *error = "--payload-size must be a number of bytes, not '" + value + "'";
    return false;
  }
  // The flag records that the user chose a size, which a payloadSize left at its default of 0
  // could not tell apart by itself.
  options->payloadSizeGiven = true;
  options->payloadSize = static_cast<uint32_t>(size);
  return true;
}

// Zero is refused although it is a number. A run without a limit is expressed by leaving the
// option out, which keeps framesGiven false.
bool SetFrames(const std::string &value, Options *options, std::string *error) {
  if (!host::ParseDecimal(value, kMaxFrames, &options->frames) || options->frames == 0) {
    *error = "--frames must be a number of frames of at least 1, not '" + value + "'";
    return false;
  }
  options->framesGiven = true;
  return true;
}

// Accepts 1 to 100000; 0 fails even if it parses, because the lower bound is tested separately.
bool SetDumpLimit(const std::string &value, Options *options, std::string *error) {
  if (!host::ParseDecimal(value, kMaxDumpLimit, &options->dumpLimit) || options->dumpLimit == 0) {
    *error = "--dump-limit must be a number of frames from 1 to " + std::to_string(kMaxDumpLimit) +
             ", not '" + value + "'";
    return false;
  }
  // All arguments have been parsed by now, so --dump-limit may stand before --dump-failed on the
  // command line. An empty directory name counts as not given.
  if (options->dumpDir.empty()) {
    *error = "--dump-limit goes with --dump-failed DIR";
    return false;
  }
  return true;
}

// Accepts 1 to 1048576 (1 << 20). Without the option the window keeps kDefaultCauseWindow.
bool SetWindow(const std::string &value, Options *options, std::string *error) {
  if (!host::ParseDecimal(value, kMaxWindow, &options->window) || options->window == 0) {
    *error = "--window must be a number of frames from 1 to " + std::to_string(kMaxWindow) +
             ", not '" + value + "'";
    return false;
  }
  return true;
}

// --verbose, --debug and --log-mask each set the mask: the last one given wins.
bool SetLogMask(const CLI::App &app, const Parsed &parsed, Options *options, std::string *error) {
  // CLI11's parse_order lists the options as they came, and each is recognised by its pointer. For
  // "--debug --log-mask 0x2 -v" the mask becomes 15, then 2, then 1. If none of the three was
  // given, it keeps its default of 0.
  for (const CLI::Option *option : app.parse_order()) {
    if (option == parsed.verbose) {
      options->logMask = kVerboseLogMask;
    } else if (option == parsed.debug) {
      options->logMask = kDebugLogMask;
    } else if (option == parsed.logMaskOption) {
      uint64_t mask = 0;
      // The text is checked when the loop meets the option, so a malformed mask fails the command
      // even if a later --debug would have replaced it.
      if (!host::ParseDecimalOrHex(parsed.logMask, kMaxLogMask, &mask)) {
        *error =
            "--log-mask must be a 32-bit number (decimal or 0x hex), not '" + parsed.logMask + "'";
        return false;
      }
      options->logMask = static_cast<uint32_t>(mask);
    }
  }
  return true;
}

// The options every command has: --kind and the library's log.
void AddCommonOptions(CLI::App *app, Parsed *parsed) {
  parsed->kindOption = app->add_option("--kind", parsed->kind);
  // disable_flag_override makes CLI11 refuse forms such as --verbose=false. SetLogMask looks only
  // at whether the flag is present, so a negated flag would otherwise turn the log on.
  parsed->verbose = app->add_flag("-v,--verbose")->disable_flag_override();
  parsed->debug = app->add_flag("--debug")->disable_flag_override();
  parsed->logMaskOption = app->add_option("--log-mask", parsed->logMask);
  // TakeAll keeps surplus operands instead of leaving them to the parser's own policy, so
  // CheckOperands can report their number.
  app->add_option("operands", parsed->operands)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The options of record and check: the input and the reports.
void AddStreamOptions(CLI::App *app, Parsed *parsed) {
  // The options are bound to fields through this reference, so the Parsed must stay alive and in
  // place until parsing is over. The shared_ptr copies in Define's callbacks hold it.
  Options &o = parsed->options;
  // The geometry values are not examined by CheckValues; they travel in the Options to RunStreams
  // as bound here.
  app->add_option("--size", o.geometry.size);
  app->add_option("--format", o.geometry.format);
  app->add_option("--stride", o.geometry.stride);
  app->add_option("--plane-height", o.geometry.planeHeight);
  app->add_option("--crop", o.geometry.crop);
  parsed->payloadSizeOption = app->add_option("--payload-size", parsed->payloadSize);
  parsed->framesOption = app->add_option("--frames", parsed->frames);
  // Kept outside Options because the path becomes o.input only once CheckOperands has made sure
  // that no INPUT was given beside it.
  parsed->decodeOption = app->add_option("--decode", parsed->decode);
  parsed->hwaccelOption = app->add_option("--hwaccel", o.hwaccel);
  app->add_flag("-q,--quiet", o.quiet)->disable_flag_override();
  app->add_option("--json", o.jsonPath);
  app->add_option("--junit", o.junitPath);
}

// Converts only the options that were given, so the others keep their defaults from options.h. The
// null tests cover commands that lack an option. The first failure ends the checks, and its
// message is the one the user sees.
bool CheckValues(const CLI::App &app, Parsed *parsed, std::string *error) {
  Options &o = parsed->options;
  if (parsed->kindOption->count() != 0 && !SetKind(parsed->kind, &o, error)) {
    return false;
  }
  if (parsed->payloadSizeOption != nullptr && parsed->payloadSizeOption->count() != 0 &&
      !SetPayloadSize(parsed->payloadSize, &o, error)) {
    return false;
  }
  if (parsed->framesOption != nullptr && parsed->framesOption->count() != 0 &&
      !SetFrames(parsed->frames, &o, error)) {
    return false;
  }
  if (parsed->windowOption != nullptr && parsed->windowOption->count() != 0 &&
      !SetWindow(parsed->window, &o, error)) {
    return false;
  }
  // Only check registers --dump-limit, so for record and info the pointer is null and the test is
  // skipped.
  if (parsed->dumpLimitOption != nullptr && parsed->dumpLimitOption->count() != 0 &&
      !SetDumpLimit(parsed->dumpLimit, &o, error)) {
    return false;
  }
  // Runs whether or not a log option was given, and needs the app because only its parse order
  // shows which one came last.
  return SetLogMask(app, *parsed, &o, error);
}

// The one operand, and the reference option record and check need.
bool CheckOperands(Parsed *parsed, std::string *error) {
  Options &o = parsed->options;
  const size_t count = parsed->operands.size();
  // AddStreamOptions sets hwaccelOption and decodeOption together, so a null test of the first
  // covers the use of the second. This comes before the operand count, so --hwaccel without
  // --decode gets its own message.
  if (parsed->hwaccelOption != nullptr && parsed->hwaccelOption->count() != 0 &&
      parsed->decodeOption->count() == 0) {
    *error = "--hwaccel decodes with --decode BITSTREAM";
    return false;
  }
  if (parsed->decodeOption != nullptr && parsed->decodeOption->count() != 0) {
    // For "check --decode a.h264 b.yuv" the count is 1 and the message ends in "takes no INPUT,
    // not 1".
    if (count != 0) {
      *error = std::string(CommandName(o.command)) + " --decode BITSTREAM takes no INPUT, not " +
               std::to_string(count);
      return false;
    }
    if (parsed->decode.empty()) {
      *error = "--decode needs a BITSTREAM";
      return false;
    }
    // An empty name has to be refused here, since an empty o.hwaccel stands for software decoding
    // and the request would be lost.
    if (parsed->hwaccelOption->count() != 0 && o.hwaccel.empty()) {
      *error = "--hwaccel needs a NAME (vaapi, v4l2m2m, ...)";
      return false;
    }
    o.decode = true;
    // The bitstream takes the place of INPUT. The list was empty, so operands[0] below is valid on
    // this path as well as on the one with exactly one operand.
    parsed->operands.push_back(parsed->decode);
  } else if (count != 1) {
    const char *what = o.command == Command::kInfo ? "one REF" : "one INPUT";
    *error =
        std::string(CommandName(o.command)) + " takes " + what + ", not " + std::to_string(count);
    return false;
  }
  // Info has to leave before the test below: its reference is the operand itself, and no option
  // fills o.reference for it.
  if (o.command == Command::kInfo) {
    o.reference = parsed->operands[0];
    return true;
  }
  // Only check binds --stream-md5, so for record this comes down to a missing or empty -o. Check
  // passes with either of the two, or with both.
  if (o.reference.empty() && o.streamMd5.empty()) {
    *error = std::string(CommandName(o.command)) + " needs " +
             (o.command == Command::kRecord ? "-o REF" : "--ref REF or --stream-md5 HASH");
    return false;
  }
  o.input = parsed->operands[0];
  return true;
}

// Builds the command's description and its two callbacks. Each callback captures its own copy of
// the shared_ptr, which keeps the Parsed alive after the Register function has returned.
CommandDefinition Define(Command command, const std::shared_ptr<Parsed> &parsed, const char *usage,
                         const char *summary, const std::string &help) {
  // Set at registration, because CheckOperands and the run callback branch on the command.
  parsed->options.command = command;
  CommandDefinition definition;
  definition.name = CommandName(command);
  definition.usage = usage;
  definition.summary = summary;
  definition.help = help;
  definition.check = [parsed](const CLI::App &app, std::string *error) {
    // The operands are looked at only when all values were accepted, so a bad --frames is reported
    // before a missing INPUT.
    return CheckValues(app, parsed.get(), error) && CheckOperands(parsed.get(), error);
  };
  definition.run = [parsed]() {
    // Comes before the run, so that the debug messages it causes already meet the lowered minimum
    // priority.
    AllowDebugMessages(parsed->options.logMask);
    return parsed->options.command == Command::kInfo ? ShowInfo(parsed->options)
                                                     : RunStreams(parsed->options);
  };
  return definition;
}

}  // namespace

// Gives the name under which a command is registered and which opens the operand messages. The
// switch has no default, so a compiler can warn when a new Command is not handled; kNone yields
// the program's name.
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

// Add returns the CLI::App, so the options can only be attached after Define has built the
// callbacks. That works because the callbacks read the option pointers from the shared Parsed when
// they are called, not when they are created.
void RegisterRecordCommand(CommandLine *cli) {
  auto parsed = std::make_shared<Parsed>();
  CLI::App *app =
      cli->Add(Define(Command::kRecord, parsed, "record -o REF [OPTIONS] INPUT",
                      "record a new reference from INPUT",
                      std::string(kRecordHelp) + kInputHelp + ExitStatusHelp(HelpUnit::kFrame)));
  // Goes into the same field as check's --ref, so CheckOperands can test both commands alike.
  app->add_option("-o,--output", parsed->options.reference);
  app->add_flag("--force", parsed->options.force)->disable_flag_override();
  app->add_option("--decoder", parsed->options.decoder);
  // CLI11 refuses values outside 1 to 65536 while parsing. An explicit 0 is therefore an error,
  // and 0 in Options means that the option was not given.
  app->add_option("--bands", parsed->options.bands)->check(CLI::Range(1u, 1u << 16));
  AddCommonOptions(app, parsed.get());
  AddStreamOptions(app, parsed.get());
}

// The values bound directly to Options are taken as the parser delivers them; --window and
// --dump-limit go through text for their range checks.
void RegisterCheckCommand(CommandLine *cli) {
  auto parsed = std::make_shared<Parsed>();
  CLI::App *app = cli->Add(Define(
      Command::kCheck, parsed, "check --ref REF [OPTIONS] INPUT", "check INPUT against a reference",
      std::string(kCheckHelp) + kInputHelp + ExitStatusHelp(HelpUnit::kFrame)));
  Options &o = parsed->options;
  app->add_option("--ref", o.reference);
  app->add_option("--stream-md5", o.streamMd5);
  app->add_flag("--search", o.search)->disable_flag_override();
  app->add_flag("--skip-duplicates", o.skipDuplicates)->disable_flag_override();
  app->add_option("--skip", o.skip);
  app->add_option("--html", o.htmlPath);
  app->add_flag("--all-frames", o.allFrames)->disable_flag_override();
  // The pointer must be stored: with a null windowOption, CheckValues would silently ignore the
  // option's text.
  parsed->windowOption = app->add_option("--window", parsed->window);
  app->add_option("--dump-failed", o.dumpDir);
  parsed->dumpLimitOption = app->add_option("--dump-limit", parsed->dumpLimit);
  AddCommonOptions(app, parsed.get());
  AddStreamOptions(app, parsed.get());
}

// Registers only the common options. The pointers for the stream options, --window and
// --dump-limit stay null, which CheckValues and CheckOperands allow for.
void RegisterInfoCommand(CommandLine *cli) {
  auto parsed = std::make_shared<Parsed>();
  CLI::App *app =
      cli->Add(Define(Command::kInfo, parsed, "info REF", "show a reference's kind and entry count",
                      std::string(kInfoHelp) + ExitStatusHelp(HelpUnit::kReference)));
  AddCommonOptions(app, parsed.get());
}

}  // namespace framesig::cli
