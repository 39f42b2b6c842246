// Decoders: the built-in command templates, and a template turned into the
// argument vector of one stream. Placeholders are substituted word by word,
// so nothing a stream supplies is ever read by a shell.
#ifndef FRAMESIG_TOOLS_SUITE_DECODERS_H
#define FRAMESIG_TOOLS_SUITE_DECODERS_H

#include <string>
#include <vector>

#include "manifest.h"

namespace framesig::suite {

// ffmpeg and gstreamer, whose commands pipe the frames into the check, and
// libav, which the check runs in its own process (framesig check --decode).
std::vector<DecoderTemplate> BuiltInDecoders();

// A template's words: split at spaces and tabs, nothing else interpreted.
std::vector<std::string> SplitWords(const std::string &command);

// Checks that every placeholder in the words is known. On failure returns
// false with the reason.
bool CheckPlaceholders(const std::vector<std::string> &words, std::string *error);

// The argument vector that decodes stream. Returns false with the reason when
// a placeholder has no value for this stream (e.g. {pix_fmt} of yv12).
bool DecoderArgv(const DecoderTemplate &decoder, const SuiteStream &stream,
                 std::vector<std::string> *argv, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_DECODERS_H
