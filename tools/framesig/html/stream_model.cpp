#include "stream_model.h"

#include <algorithm>

namespace framesig::html {

namespace {

std::string Text(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Integer(const Json &object, const char *key, int64_t *value) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) {
    return false;
  }
  *value = it->get<int64_t>();
  return true;
}

// An index, or kNoPosition where there is none.
int64_t Index(const Json &object, const char *key) {
  int64_t value = kNoPosition;
  return Integer(object, key, &value) && value >= 0 ? value : kNoPosition;
}

// A frame's signature as the text report shows it.
std::string Signature(const Json &frame) {
  const auto crc = frame.find("crc");
  if (crc != frame.end() && crc->is_string()) {
    return crc->get<std::string>();
  }
  const auto misr = frame.find("misr");
  if (misr != frame.end() && misr->is_object()) {
    return "dpb " + Text(*misr, "dpbLuma") + "/" + Text(*misr, "dpbChroma") + " opb " +
           Text(*misr, "opbLuma") + "/" + Text(*misr, "opbChroma");
  }
  return "none";
}

// A frame without a cause (a skipped frame, or a report of a run that did
// not align) is drawn by its verdict.
std::string CauseOf(const Json &frame) {
  const std::string cause = Text(frame, "cause");
  if (!cause.empty()) {
    return cause;
  }
  const std::string verdict = Text(frame, "verdict");
  if (verdict == "match" || verdict == "mismatch" || verdict == "skipped") {
    return verdict;
  }
  return "other";
}

// The frame's mark; a match that the page will not draw on its own (describe
// false) gets no description.
FrameMark ReadFrame(const Json &frame, bool describe) {
  FrameMark mark;
  mark.frame = static_cast<uint64_t>(std::max<int64_t>(0, Index(frame, "frame")));
  mark.cause = CauseOf(frame);
  mark.refIndex = Index(frame, "refIndex");
  const int64_t ref = mark.refIndex;
  std::string what = mark.cause;
  if (mark.cause == "repeat" && mark.frame > 0) {
    what += " of frame " + std::to_string(mark.frame - 1);
  } else if (mark.cause == "moved" && ref != kNoPosition) {
    int64_t by = 0;
    Integer(frame, "displacement", &by);
    what +=
        " (reference entry " + std::to_string(ref) + ", displaced by " + std::to_string(by) + ")";
    mark.belongsAt = static_cast<int64_t>(mark.frame) + by;
  } else if (mark.cause == "other") {
    what = Text(frame, "verdict");
  }
  if (describe || mark.cause != "match") {
    mark.description = "frame " + std::to_string(mark.frame) + ": " + what + ", signature " +
                       Signature(frame) + ", reference entry " +
                       (ref == kNoPosition ? std::string("none") : std::to_string(ref));
  }
  return mark;
}

// Whether mark is the match that comes next in run: the next frame, and the
// next reference entry (or none, as in the run).
bool Continues(const FrameMark &run, const FrameMark &mark) {
  if (run.cause != "match" || mark.cause != "match" || mark.frame != run.frame + run.count) {
    return false;
  }
  if (run.refIndex == kNoPosition || mark.refIndex == kNoPosition) {
    return run.refIndex == mark.refIndex;
  }
  return static_cast<uint64_t>(mark.refIndex) == static_cast<uint64_t>(run.refIndex) + run.count;
}

// A mark's frames are aligned with reference entries (a moved frame's entry
// is elsewhere).
bool Aligned(const FrameMark &mark) {
  return mark.refIndex != kNoPosition && mark.cause != "moved";
}

// Where each dropped entry went missing: before the first frame aligned with
// a later entry.
void PlaceDropped(const Json &report, StreamModel *model) {
  const auto dropped = report.find("dropped");
  if (dropped == report.end() || !dropped->is_array()) {
    return;
  }
  // The highest entry a frame is aligned with, up to each mark.
  std::vector<int64_t> reach;
  reach.reserve(model->frames.size());
  int64_t highest = kNoPosition;
  for (const FrameMark &mark : model->frames) {
    if (Aligned(mark)) {
      highest = std::max(highest, mark.refIndex + static_cast<int64_t>(mark.count - 1));
    }
    reach.push_back(highest);
  }
  const FrameMark *last = model->frames.empty() ? nullptr : &model->frames.back();
  const uint64_t end = last == nullptr ? 0 : last->frame + last->count;
  for (const Json &entry : *dropped) {
    if (!entry.is_number_integer()) {
      continue;
    }
    DroppedMark mark;
    mark.ref = entry.get<uint64_t>();
    mark.position = end;
    const int64_t ref = static_cast<int64_t>(mark.ref);
    const size_t after =
        static_cast<size_t>(std::upper_bound(reach.begin(), reach.end(), ref) - reach.begin());
    if (after < model->frames.size()) {
      // In a run, the first of its frames past the entry.
      const FrameMark &first = model->frames[after];
      mark.position = first.frame +
                      (ref >= first.refIndex ? static_cast<uint64_t>(ref - first.refIndex) + 1 : 0);
    }
    mark.description = "reference entry " + std::to_string(mark.ref) +
                       ": dropped (never shown), before frame " + std::to_string(mark.position);
    model->dropped.push_back(mark);
  }
}

std::string FirstDivergence(const Json &report) {
  const auto first = report.find("firstDivergence");
  if (first == report.end() || !first->is_object()) {
    return "";
  }
  const int64_t frame = Index(*first, "frame");
  const int64_t ref = Index(*first, "refIndex");
  if (frame == kNoPosition && ref == kNoPosition) {
    return "";
  }
  if (frame == kNoPosition) {
    return "reference entry " + std::to_string(ref);
  }
  std::string text = "frame " + std::to_string(frame);
  if (ref != kNoPosition) {
    text += ", reference entry " + std::to_string(ref);
  }
  return text;
}

}  // namespace

size_t StreamModel::MarkAt(uint64_t position) const {
  const auto after =
      std::upper_bound(frames.begin(), frames.end(), position,
                       [](uint64_t p, const FrameMark &mark) { return p < mark.position; });
  return static_cast<size_t>(after - frames.begin()) - 1;
}

uint64_t StreamModel::FrameAt(uint64_t position) const {
  const FrameMark &mark = frames[MarkAt(position)];
  return mark.frame + (position - mark.position);
}

void StreamModelBuilder::JoinMatches() {
  std::vector<FrameMark> &frames = model_.frames;
  size_t kept = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (kept > 0 && Continues(frames[kept - 1], frames[i])) {
      ++frames[kept - 1].count;
      continue;
    }
    if (frames[i].cause == "match") {
      std::string().swap(frames[i].description);
    }
    if (kept != i) {
      frames[kept] = std::move(frames[i]);
    }
    ++kept;
  }
  frames.resize(kept);
  frames.shrink_to_fit();
  joined_ = true;
}

void StreamModelBuilder::Frame(const Json &frame) {
  if (!frame.is_object()) {
    return;
  }
  if (!joined_ && model_.frameCount == kFullDetailLimit) {
    JoinMatches();
  }
  FrameMark mark = ReadFrame(frame, !joined_);
  mark.position = model_.frameCount++;
  ++model_.counts[mark.cause];
  if (joined_ && !model_.frames.empty() && Continues(model_.frames.back(), mark)) {
    ++model_.frames.back().count;
    return;
  }
  model_.frames.push_back(std::move(mark));
}

StreamModel StreamModelBuilder::Finish(const Json &report, const std::string &name) {
  StreamModel &model = model_;
  model.name = name.empty() ? Text(report, "input") : name;
  model.kind = Text(report, "kind");
  const std::string referenceKind = Text(report, "referenceKind");
  if (!referenceKind.empty()) {
    model.kind += " (" + referenceKind + ")";
  }
  model.reference = Text(report, "reference");
  model.layout = Text(report, "layout");
  model.mode = Text(report, "mode");
  model.result = Text(report, "result");
  const auto summary = report.find("summary");
  if (summary != report.end() && summary->is_object()) {
    model.diagnosis = Text(*summary, "diagnosis");
    model.passed = summary->value("passed", false);
  }
  PlaceDropped(report, &model);
  model.counts["dropped"] = model.dropped.size();
  model.firstDivergence = FirstDivergence(report);
  return std::move(model_);
}

StreamModel ReadStream(const Json &report, const std::string &name) {
  StreamModelBuilder builder;
  const auto frames = report.find("frames");
  if (frames != report.end() && frames->is_array()) {
    for (const Json &frame : *frames) {
      builder.Frame(frame);
    }
  }
  return builder.Finish(report, name);
}

}  // namespace framesig::html
