#include "stream_model.h"

#include <algorithm>

namespace framesig::html {

namespace {

using nlohmann::json;

std::string Text(const json &object, const char *key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Integer(const json &object, const char *key, int64_t *value) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) {
    return false;
  }
  *value = it->get<int64_t>();
  return true;
}

// An index, or kNoPosition where there is none.
int64_t Index(const json &object, const char *key) {
  int64_t value = kNoPosition;
  return Integer(object, key, &value) && value >= 0 ? value : kNoPosition;
}

// A frame's signature as the text report shows it.
std::string Signature(const json &frame) {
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
std::string CauseOf(const json &frame) {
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

FrameMark ReadFrame(const json &frame) {
  FrameMark mark;
  mark.frame = static_cast<uint64_t>(std::max<int64_t>(0, Index(frame, "frame")));
  mark.cause = CauseOf(frame);
  const int64_t ref = Index(frame, "refIndex");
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
  mark.description = "frame " + std::to_string(mark.frame) + ": " + what + ", signature " +
                     Signature(frame) + ", reference entry " +
                     (ref == kNoPosition ? std::string("none") : std::to_string(ref));
  return mark;
}

// Where each dropped entry went missing: before the first frame aligned with
// a later entry.
void PlaceDropped(const json &report, StreamModel *model) {
  const auto dropped = report.find("dropped");
  if (dropped == report.end() || !dropped->is_array()) {
    return;
  }
  std::vector<std::pair<int64_t, uint64_t>> aligned;  // (refIndex, frame) in input order
  for (const json &frame : report["frames"]) {
    const int64_t ref = Index(frame, "refIndex");
    const std::string cause = Text(frame, "cause");
    if (ref != kNoPosition && cause != "moved") {
      aligned.emplace_back(ref, static_cast<uint64_t>(std::max<int64_t>(0, Index(frame, "frame"))));
    }
  }
  const uint64_t end = model->frames.empty() ? 0 : model->frames.back().frame + 1;
  for (const json &entry : *dropped) {
    if (!entry.is_number_integer()) {
      continue;
    }
    DroppedMark mark;
    mark.ref = entry.get<uint64_t>();
    mark.position = end;
    for (const auto &pair : aligned) {
      if (pair.first > static_cast<int64_t>(mark.ref)) {
        mark.position = pair.second;
        break;
      }
    }
    mark.description = "reference entry " + std::to_string(mark.ref) +
                       ": dropped (never shown), before frame " + std::to_string(mark.position);
    model->dropped.push_back(mark);
  }
}

std::string FirstDivergence(const json &report) {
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

StreamModel ReadStream(const json &report, const std::string &name) {
  StreamModel model;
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
  const auto frames = report.find("frames");
  if (frames != report.end() && frames->is_array()) {
    model.frames.reserve(frames->size());
    for (const json &frame : *frames) {
      if (frame.is_object()) {
        model.frames.push_back(ReadFrame(frame));
      }
    }
  }
  PlaceDropped(report, &model);
  for (const FrameMark &mark : model.frames) {
    ++model.counts[mark.cause];
  }
  model.counts["dropped"] = model.dropped.size();
  model.firstDivergence = FirstDivergence(report);
  return model;
}

}  // namespace framesig::html
