// A stream at a glance: the whole stream across the page's width on a frame
// axis, every fault a mark of at least a few pixels however long the stream,
// each mark a link to its frame; zoomed in, the strip and its axis widen in
// a view that scrolls, the marks keeping their least width.
#ifndef FRAMESIG_TOOLS_HTML_OVERVIEW_H
#define FRAMESIG_TOOLS_HTML_OVERVIEW_H

#include <string>

#include "stream_model.h"

namespace framesig::html {

// The narrowest a fault's mark is drawn, in CSS pixels; a dropped entry's
// triangle, centred on its place, is wider to be seen below the track.
constexpr int kMinFaultWidth = 4;
constexpr int kMinDropWidth = 10;

// The overview of a stream section (id: the section's); compact: the small
// one of a suite's overview row, without the axis.
std::string Overview(const StreamModel &model, const std::string &id, bool compact);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_OVERVIEW_H
