// The causes across a suite's streams: per stream, each cause with its count
// and where it first happened; per suite, each cause with the streams it
// happened in and its first divergence, each a link to its frame.
#ifndef FRAMESIG_TOOLS_HTML_SUITE_CAUSES_H
#define FRAMESIG_TOOLS_HTML_SUITE_CAUSES_H

#include <string>
#include <vector>

#include "stream_model.h"

namespace framesig::html {

// A stream of the overview, in the overview's order.
struct CausedStream {
  std::string name;
  std::string id;  // its section's
  const StreamModel *model = nullptr;
};

// The overview row's cell: "▲ dropped 1, first ref 9", ...; "-" when none.
std::string StreamCausesCell(const StreamModel &model, const std::string &id);

// The suite's table of causes; "" when no stream has a fault.
std::string SuiteCausesTable(const std::vector<CausedStream> &streams);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_SUITE_CAUSES_H
