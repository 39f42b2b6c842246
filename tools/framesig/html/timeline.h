// The strip of a stream's frames, one mark per frame coloured by its cause,
// as inline SVG.
#ifndef FRAMESIG_TOOLS_HTML_TIMELINE_H
#define FRAMESIG_TOOLS_HTML_TIMELINE_H

#include <stddef.h>

#include <string>

#include "stream_model.h"

namespace framesig::html {

// Streams up to this many frames get a mark per frame in the strip; longer
// ones a strip of bins, each of which expands into its frames' marks.
constexpr size_t kDirectLimit = 3000;

// The interactive strip of a stream section; id prefixes the ids it makes.
std::string Timeline(const StreamModel &model, const std::string &id);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_TIMELINE_H
