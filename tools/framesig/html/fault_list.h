// The list of a stream's faults under its strip, each a link to its frame's
// mark (or its dropped entry's), in input order.
#ifndef FRAMESIG_TOOLS_HTML_FAULT_LIST_H
#define FRAMESIG_TOOLS_HTML_FAULT_LIST_H

#include <stddef.h>

#include <string>

#include "stream_model.h"

namespace framesig::html {

// A list this long is still read; the rest is counted, and the JSON report
// has every frame.
constexpr size_t kListedFaults = 1000;

// "" when the stream has no fault; id: the section's.
std::string FaultList(const StreamModel &model, const std::string &id);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_FAULT_LIST_H
