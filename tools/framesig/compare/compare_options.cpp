/*
 * Registers the compare command and turns its arguments into one CompareOptions. The parser writes
 * most values straight into that struct, while numbers, tolerances and operands wait as text in
 * Parsed until Check converts them and tests the options against each other. RunCompare reads the
 * same CompareOptions, so it relies on Check having succeeded: only then are the two sides set and
 * the numbers within range. A shared Parsed ties the parser's bindings, the check and the run
 * together.
 */
#include "compare/compare_options.h"

#include <memory>
#include <vector>

#include "compare/compare_run.h"
#include "frame/number.h"
#include "program/command_line.h"

namespace framesig::cli {

namespace {

// The highest values accepted, themselves included. They also keep the narrowing casts in Check
// lossless, as the largest, 1048576, fits in 32 bits.
constexpr uint64_t kMaxBlock = 4096;
constexpr uint64_t kMaxRepeat = 100;
constexpr uint64_t kMaxPictures = 10000;
constexpr uint64_t kMaxWindow = 1u << 20;

// The defaults quoted here are plain text. The values themselves come from the initialisers of
// CompareOptions and its settings, so a changed default has to be changed here as well.
constexpr const char kCompareHelp[] =
    "Usage: framesig compare [OPTIONS] A B\n"
    "       framesig compare --bitstream CLIP [OPTIONS] DECODER_A DECODER_B\n"
    "Compares two decodes of one stream frame by frame, without a reference: A and B\n"
    "are raw files ('-': standard input), or, with --bitstream, the names of two\n"
    "decoders (ffmpeg, gstreamer, or a command template with {input}, as a suite\n"
    "manifest's decoders have them) that each decode CLIP. The frames are aligned by\n"
    "their full-frame hashes, so a frame A drops, repeats, moves or adds gets that\n"
    "cause as in check; every aligned pair is identical, within tolerance or\n"
    "differs. For a pair that differs each plane (y, u, v; uv, the interleaved\n"
    "chroma of two-plane formats) gets its PSNR (peak 255; 10-bit: 1023, or\n"
    "1023 x 64 for p010's high-bit samples), its largest difference, the number of\n"
    "samples that differ, their bounding box and the blocks of a grid that hold\n"
    "any, all in that plane's samples:\n"
    "  frame 17  differs  Y psnr 31.2 dB  max 87  box 320,96 64x32\n"
    "\nFrames (as for check; --crop is not taken):\n"
    "  --size WxH            picture size in pixels (required)\n"
    "  --format FMT          nv12 (default), nv21, i420, yv12, p010, i420p10, and the\n"
    "                        4:2:2, 4:4:4 and 12-bit formats: i422, i444, i422p10,\n"
    "                        i444p10, i420p12 (PSNR peak 4095)\n"
    "  --stride BYTES        bytes per luma row (default: the row's bytes)\n"
    "  --plane-height ROWS   rows of the luma plane (default: the height)\n"
    "\nDifferences:\n"
    "  --block N             side of the grid's blocks in samples (default 16)\n"
    "  --ssim                also each plane's SSIM (8x8 windows every 4 samples)\n"
    "  --tolerance LIMIT     a pair that differs passes as 'within tolerance' when\n"
    "                        every plane holds LIMIT: maxdiff=N (largest difference\n"
    "                        at most N), psnr=DB (at least DB), ssim=S (at least S);\n"
    "                        PLANE:LIMIT for one plane (y:psnr=40). Repeatable\n"
    "  --averaged            the limits hold for the stream's averages (PSNR over\n"
    "                        all compared samples, mean largest difference, mean\n"
    "                        SSIM) instead of for every frame\n"
    "  --window N            how far a frame's cause may lag (default 256)\n"
    "\nDecoders:\n"
    "  --bitstream CLIP      decode CLIP with DECODER_A and DECODER_B\n"
    "  --repeat N            decode each side N times (default 1): frames whose\n"
    "                        hash changes between runs are nondeterministic and the\n"
    "                        stream is flaky, not failed\n"
    "\nReports (a line per frame and a summary on standard output):\n"
    "  -q, --quiet           print the summary only\n"
    "  --json FILE           the frames, their planes, tolerance and summary as JSON\n"
    "  --html FILE           a self-contained page with the pictures\n"
    "  --pictures N          draw up to N differing frames as PNGs (A, B and a heat\n"
    "                        map with the box) in FILE's folder REPORT.pictures/,\n"
    "                        named in the JSON and shown in the HTML page\n"
    "\nExit status: 0 every pair identical or within tolerance and no frame dropped,\n"
    "repeated, moved or extra; 1 otherwise (or flaky); 2 usage or I/O error.\n";

// Holds what the parser writes to. Its fields must stay at the same address once the options are
// bound to them.
struct Parsed {
  CompareOptions options;
  std::vector<std::string> operands;
  std::vector<std::string> tolerance;
  // Kept as text, so that a bad number gets the message with the range from Number.
  std::string block, repeat, pictures, window;
  // Set at registration and used after parsing to tell an option left out from one given. Number
  // reads them without a null test, so each must be set before Check runs.
  CLI::Option *blockOption = nullptr;
  CLI::Option *repeatOption = nullptr;
  CLI::Option *picturesOption = nullptr;
  CLI::Option *windowOption = nullptr;
};

// Reads one numeric option into *value. An option that was not given leaves *value as the caller
// set it, which is how defaults survive. The bounds are inclusive: --block takes 1 and 4096, and
// answers 0 or 4097 with the error.
bool Number(const CLI::Option *option, const std::string &text, const char *name, uint64_t low,
            uint64_t high, uint64_t *value, std::string *error) {
  if (option->count() == 0) {
    return true;
  }
  // The value is compared with low only after the parse succeeded, so a failed parse never has its
  // output looked at.
  if (!host::ParseDecimal(text, high, value) || *value < low) {
    *error = std::string(name) + " must be a number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not '" + text + "'";
    return false;
  }
  return true;
}

// Checks in order and stops at the first problem, so *error describes one fault. Options before
// that point may already be stored, so after false the options are not fit for a run.
bool Check(Parsed *parsed, std::string *error) {
  CompareOptions &o = parsed->options;
  // Wider copies for Number to write to, seeded with the defaults so that an option left out is
  // stored back unchanged.
  uint64_t block = o.settings.diff.block, repeat = o.repeat, pictures = o.pictures,
           window = o.settings.window;
  if (!Number(parsed->blockOption, parsed->block, "--block", 1, kMaxBlock, &block, error) ||
      !Number(parsed->repeatOption, parsed->repeat, "--repeat", 1, kMaxRepeat, &repeat, error) ||
      !Number(parsed->picturesOption, parsed->pictures, "--pictures", 0, kMaxPictures, &pictures,
              error) ||
      !Number(parsed->windowOption, parsed->window, "--window", 1, kMaxWindow, &window, error)) {
    return false;
  }
  o.settings.diff.block = static_cast<uint32_t>(block);
  o.repeat = static_cast<uint32_t>(repeat);
  o.pictures = static_cast<uint32_t>(pictures);
  o.settings.window = static_cast<size_t>(window);
  // Limits add up in the order given, one for each --tolerance.
  for (const std::string &text : parsed->tolerance) {
    host::ToleranceLimit limit;
    if (!host::ParseToleranceLimit(text, &limit, error)) {
      return false;
    }
    o.settings.tolerance.limits.push_back(limit);
  }
  // Has to follow the loop above, which is what fills in the limits.
  if (o.settings.tolerance.averaged && !o.settings.tolerance.Any()) {
    *error = "--averaged needs a --tolerance";
    return false;
  }
  // A limit on SSIM needs the SSIM measured, so it turns the measurement on even without --ssim. A
  // given --ssim stays on whatever the limits are.
  o.settings.diff.ssim = o.settings.diff.ssim || o.settings.tolerance.NeedsSsim();
  // Operands are counted here and not by the parser, so one operand or three both get this
  // message.
  if (parsed->operands.size() != 2) {
    *error = "compare takes A and B, not " + std::to_string(parsed->operands.size()) + " operands";
    return false;
  }
  o.a = parsed->operands[0];
  o.b = parsed->operands[1];
  // Standard input can be read through only once, so it cannot serve both sides.
  if (o.a == "-" && o.b == "-") {
    *error = "only one of A and B can be standard input";
    return false;
  }
  // A plain file holds the same bytes at each reading, so repeats only tell something about
  // decoders. An explicit --repeat 1 passes without --bitstream.
  if (o.repeat > 1 && o.bitstream.empty()) {
    *error = "--repeat decodes again, and needs --bitstream and two decoders";
    return false;
  }
  // The pictures' folder takes its name from a report's path, so without a report there is no
  // place for them.
  if (o.pictures > 0 && o.jsonPath.empty() && o.htmlPath.empty()) {
    *error = "--pictures goes beside a report: give --json or --html";
    return false;
  }
  return true;
}

}  // namespace

void RegisterCompareCommand(CommandLine *cli) {
  // Both callbacks below hold a share of this, so it lives on after this function returns, for as
  // long as either callback is kept. The parser's bindings only refer to its fields and do not
  // keep it alive.
  auto parsed = std::make_shared<Parsed>();
  CommandDefinition definition;
  definition.name = "compare";
  definition.usage = "compare [OPTIONS] A B";
  definition.summary = "compare two decodes frame by frame, without a reference";
  definition.help = kCompareHelp;
  definition.check = [parsed](const CLI::App &, std::string *error) {
    return Check(parsed.get(), error);
  };
  definition.run = [parsed]() { return RunCompare(parsed->options); };
  CLI::App *app = cli->Add(definition);
  CompareOptions &o = parsed->options;
  app->add_option("--size", o.geometry.size);
  app->add_option("--format", o.geometry.format);
  app->add_option("--stride", o.geometry.stride);
  app->add_option("--plane-height", o.geometry.planeHeight);
  parsed->blockOption = app->add_option("--block", parsed->block);
  // Without the override the flag is either present or absent: a form such as --ssim=false is an
  // error.
  app->add_flag("--ssim", o.settings.diff.ssim)->disable_flag_override();
  // One limit per --tolerance, so that the operands after it stay operands.
  app->add_option("--tolerance", parsed->tolerance)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app->add_flag("--averaged", o.settings.tolerance.averaged)->disable_flag_override();
  parsed->windowOption = app->add_option("--window", parsed->window);
  app->add_option("--bitstream", o.bitstream);
  parsed->repeatOption = app->add_option("--repeat", parsed->repeat);
  app->add_flag("-q,--quiet", o.quiet)->disable_flag_override();
  app->add_option("--json", o.jsonPath);
  app->add_option("--html", o.htmlPath);
  parsed->picturesOption = app->add_option("--pictures", parsed->pictures);
  // Takes every remaining word, so that Check can count them.
  app->add_option("operands", parsed->operands)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace framesig::cli
