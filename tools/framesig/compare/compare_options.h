// framesig compare: its options as given, checked into CompareOptions.
#ifndef FRAMESIG_TOOLS_COMPARE_COMPARE_OPTIONS_H
#define FRAMESIG_TOOLS_COMPARE_COMPARE_OPTIONS_H

#include <stdint.h>

#include <string>

#include "compare/stream_compare.h"
#include "frame/geometry.h"

namespace framesig::cli {

class CommandLine;

struct CompareOptions {
  std::string a;  // a raw file or "-"; with a bitstream, a decoder's name
  std::string b;
  std::string bitstream;  // decoded by both decoders, when given
  host::GeometryArgs geometry;
  host::CompareSettings settings;
  uint32_t repeat = 1;    // decodes of each side (decoders only)
  uint32_t pictures = 0;  // differing frames drawn, at most
  bool quiet = false;
  std::string jsonPath;
  std::string htmlPath;
};

void RegisterCompareCommand(CommandLine *cli);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_COMPARE_COMPARE_OPTIONS_H
