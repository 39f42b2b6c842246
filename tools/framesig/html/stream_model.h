// What the page shows of one stream, read from the stream's JSON check
// report.
#ifndef FRAMESIG_TOOLS_HTML_STREAM_MODEL_H
#define FRAMESIG_TOOLS_HTML_STREAM_MODEL_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace framesig::html {

constexpr int64_t kNoPosition = -1;

struct FrameMark {
  uint64_t frame = 0;
  std::string cause;                // data-cause: the report's cause, or what stands in for it
  std::string description;          // the tooltip and accessible name
  int64_t belongsAt = kNoPosition;  // a moved frame: the input position its entry has
};

struct DroppedMark {
  uint64_t ref = 0;
  uint64_t position = 0;  // the input position before which the entry went missing
  std::string description;
};

struct StreamModel {
  std::string name;
  std::string kind;
  std::string reference;
  std::string layout;
  std::string mode;
  std::string result;
  std::string diagnosis;
  std::string firstDivergence;  // "frame 9, reference entry 9", or "" when none
  bool passed = false;
  std::vector<FrameMark> frames;
  std::vector<DroppedMark> dropped;
  std::map<std::string, uint64_t> counts;  // marks per cause
};

// The model of a check report; name overrides the report's input as the
// stream's name when not empty.
StreamModel ReadStream(const nlohmann::json &report, const std::string &name);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_STREAM_MODEL_H
