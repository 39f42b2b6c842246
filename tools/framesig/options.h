// The record, check and info commands: their options, how they are checked
// and their help texts.
#ifndef FRAMESIG_TOOLS_OPTIONS_H
#define FRAMESIG_TOOLS_OPTIONS_H

#include <stdint.h>

#include <string>

#include "checker/kind.h"
#include "frame/geometry.h"

namespace framesig::cli {

class CommandLine;

// The default of --dump-limit: a few frames to look at, not a disc full.
constexpr uint64_t kDefaultDumpLimit = 8;

// The default of --window (the alignment's own default).
constexpr uint64_t kDefaultCauseWindow = 256;

enum class Command { kNone, kRecord, kCheck, kInfo };

struct Options {
  Command command = Command::kNone;
  std::string input;      // INPUT of record and check ("-" is standard input)
  bool decode = false;    // input is a bitstream (--decode), decoded in-process
  std::string hwaccel;    // --hwaccel: the decoder's hardware; empty: software
  std::string reference;  // -o of record, --ref of check, the operand of info
  std::string streamMd5;  // --stream-md5 of check: the whole stream's MD5, as given
  host::KindChoice kind = host::KindChoice::kFromExtension;
  host::GeometryArgs geometry;
  bool payloadSizeGiven = false;
  uint32_t payloadSize = 0;
  bool search = false;
  bool skipDuplicates = false;
  std::string skip;  // --skip FRAMES, parsed by frame_set.cpp
  // --window N: how many frames a frame's cause may wait behind the newest.
  uint64_t window = kDefaultCauseWindow;
  // record --bands N: band signatures of N rows beside the golden (0: none).
  uint32_t bands = 0;
  bool framesGiven = false;
  uint64_t frames = 0;
  bool quiet = false;
  bool force = false;  // record: replace an existing reference
  // --all-frames: a line for every frame; a terminal shows only the faults
  // unless asked (a pipe or a file always gets every frame).
  bool allFrames = false;
  std::string decoder;
  std::string dumpDir;                     // check: --dump-failed DIR
  uint64_t dumpLimit = kDefaultDumpLimit;  // record: the decoder's command line, for the sidecar
  std::string jsonPath;
  std::string junitPath;
  std::string htmlPath;  // check only
  uint32_t logMask = 0;  // the library's log stays silent unless asked
};

// Each adds its command to the command line.
void RegisterRecordCommand(CommandLine *cli);
void RegisterCheckCommand(CommandLine *cli);
void RegisterInfoCommand(CommandLine *cli);

// "record", "check", "info".
const char *CommandName(Command command);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_OPTIONS_H
