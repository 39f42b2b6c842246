// What the page shows of one stream, drawn from the stream's check report.
#ifndef FRAMESIG_TOOLS_HTML_STREAM_MODEL_H
#define FRAMESIG_TOOLS_HTML_STREAM_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/check_report.h"

namespace framesig::html {

constexpr int64_t kNoPosition = -1;

// Past this many frames an expanded bin lists only the frames that are not
// matches, so that a night-long stream still gives a page a browser opens.
constexpr size_t kFullDetailLimit = 100000;

// A frame in input order, or past kFullDetailLimit frames, where the page
// draws no match on its own, a run of matches that follow each other (frame
// numbers and reference entries counting up by one): the model then grows
// with the faults, not with the frames.
struct FrameMark {
  uint64_t position = 0;            // the place of its (first) frame in input order
  uint64_t count = 1;               // its frames: more than 1 only in a run of matches
  uint64_t frame = 0;               // the number of its (first) frame
  std::string cause;                // data-cause: the report's cause, or what stands in for it
  std::string description;          // the tooltip and accessible name; empty in a run
  int64_t belongsAt = kNoPosition;  // a moved frame: the input position its entry has
  int64_t refIndex = kNoPosition;   // the (first) frame's reference entry
};

struct DroppedMark {
  uint64_t ref = 0;
  uint64_t position = 0;  // the input position before which the entry went missing
  std::string description;
};

// A fault as the page lists it: a run of frames of one cause that follow
// each other, or a run of reference entries dropped at one place.
struct Fault {
  std::string cause;  // a frame's cause, or "dropped"
  uint64_t position =
      0;               // the input position of its first frame, or where the entries went missing
  uint64_t count = 1;  // its frames, or its entries
  uint64_t first = 0;  // the number of its first frame, or its first entry
  std::string description;  // of a single frame or entry: its mark's; else ""
  bool dropped() const { return cause == "dropped"; }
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
  uint64_t frameCount = 0;
  std::vector<FrameMark> frames;  // in input order, covering positions 0 to frameCount
  std::vector<DroppedMark> dropped;
  std::map<std::string, uint64_t> counts;  // frames per cause, and the dropped entries
  std::string firstDivergenceCause;        // the first divergence's cause, or ""
  std::string firstDivergenceAnchor;       // the id of its mark within the section, or ""

  // The index in frames of the mark that holds the frame at position
  // (below frameCount).
  size_t MarkAt(uint64_t position) const;
  // The number of the frame at position (below frameCount).
  uint64_t FrameAt(uint64_t position) const;
};

// Whether a frame of this cause is a fault: not a match, not skipped.
bool IsFault(const std::string &cause);

// The stream's faults in input order, a dropped run before the frame it went
// missing before.
std::vector<Fault> Faults(const StreamModel &model);

// The ids of a frame's and of a dropped entry's mark in the section id.
std::string FrameAnchor(const std::string &id, uint64_t frame);
std::string EntryAnchor(const std::string &id, uint64_t ref);

// Builds the model of a check report from its frames, one at a time as they
// come, and then what ran and what it came to.
class StreamModelBuilder {
 public:
  void Frame(const host::CheckReport::Frame &frame);
  // The model, the builder's last use; name overrides the report's input as
  // the stream's name when not empty.
  StreamModel Finish(const host::CheckReport::Run &run, const host::CheckReport::End &end,
                     const std::string &name);

 private:
  // Joins the matches held one by one into runs, once past kFullDetailLimit.
  void JoinMatches();

  StreamModel model_;
  bool joined_ = false;
};

// The model of a whole check report; name overrides the report's input as
// the stream's name when not empty.
StreamModel MakeStreamModel(const host::CheckReport &report, const std::string &name);

// "frame 9, reference entry 9", "reference entry 9"; "" when there is none.
std::string FirstDivergenceText(const std::optional<host::ReportedDivergence> &first);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_STREAM_MODEL_H
