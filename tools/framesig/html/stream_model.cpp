/*
 * Turns the frames of a check report into the marks, counts and faults that a page shows. The
 * builder takes frames in input order and makes a mark of each; past kFullDetailLimit it folds
 * consecutive matches into runs, at first over all it holds and then as frames arrive. Finish
 * comes after the last frame, because placing the dropped entries and finding the first divergence
 * need the full list of marks, and it moves the model out of the builder. The marks cover the
 * positions from 0 up without gaps, which the lookup by position depends on.
 */
#include "stream_model.h"

#include <stdio.h>

#include <algorithm>
#include <iterator>

#include "checker/kind.h"

namespace framesig::html {

namespace {

using host::CheckReport;

// An index, or kNoPosition where there is none.
int64_t Index(const std::optional<uint64_t> &index) {
  return index ? static_cast<int64_t>(*index) : kNoPosition;
}

// A frame's signature as the text report shows it.
std::string Signature(const CheckReport::Frame &frame) {
  // The longest text, the four MISR words, needs 43 characters and the terminator. Where a frame
  // has several signatures, the CRC goes before the MISR and the MISR before the MD5.
  char text[64];
  if (frame.crc) {
    snprintf(text, sizeof text, "%08X", *frame.crc);
    return text;
  }
  if (frame.misr) {
    const host::MisrSignature &m = *frame.misr;
    snprintf(text, sizeof text, "dpb %08x/%08x opb %08x/%08x", m.dpbLuma, m.dpbChroma, m.opbLuma,
             m.opbChroma);
    return text;
  }
  if (frame.md5) {
    return *frame.md5;
  }
  return "none";
}

// A frame without a cause (a skipped frame, or a report of a run that did
// not align) is drawn by its verdict.
std::string CauseOf(const CheckReport::Frame &frame) {
  if (frame.cause) {
    return host::CauseName(*frame.cause);
  }
  // These three verdicts lend their own name as the cause. The rest fall together under "other",
  // which IsFault counts as a fault and for which ReadFrame puts the verdict's name in the
  // description.
  switch (frame.verdict) {
    case host::Verdict::kMatch:
    case host::Verdict::kMismatch:
    case host::Verdict::kSkipped:
      return host::VerdictName(frame.verdict);
    default:
      break;
  }
  return "other";
}

// The frame's mark; a match that the page will not draw on its own (describe
// false) gets no description.
FrameMark ReadFrame(const CheckReport::Frame &frame, bool describe) {
  FrameMark mark;
  mark.frame = frame.frame;
  mark.cause = CauseOf(frame);
  mark.refIndex = Index(frame.refIndex);
  const int64_t ref = mark.refIndex;
  std::string what = mark.cause;
  // An empty cause compares unequal to any value, so frames without one skip both branches. Frame
  // 0 has no frame before it to name.
  if (frame.cause == host::Cause::kRepeat && mark.frame > 0) {
    what += " of frame " + std::to_string(mark.frame - 1);
  } else if (frame.cause == host::Cause::kMoved && ref != kNoPosition) {
    // The displacement is signed: frame 10 displaced by -3 belongs at 7. Without one, the frame
    // belongs at its own place.
    const int64_t by = frame.displacement.value_or(0);
    what +=
        " (reference entry " + std::to_string(ref) + ", displaced by " + std::to_string(by) + ")";
    mark.belongsAt = static_cast<int64_t>(mark.frame) + by;
  } else if (mark.cause == "other") {
    what = host::VerdictName(frame.verdict);
  }
  // Leaving out the text of plain matches spares a string per frame in a long stream; faults and
  // skipped frames keep theirs.
  if (describe || mark.cause != "match") {
    std::string expected;
    if (frame.expected) {
      char text[32];
      snprintf(text, sizeof text, ", expected %08X", *frame.expected);
      expected = text;
    } else if (frame.expectedMisr) {
      // A blank frame holding only the expected MISR lets Signature format it just like the
      // frame's own.
      CheckReport::Frame reference;
      reference.misr = frame.expectedMisr;
      expected = ", expected " + Signature(reference);
    }
    mark.description = "frame " + std::to_string(mark.frame) + ": " + what + ", signature " +
                       Signature(frame) + expected + ", reference entry " +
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
  // A run without reference entries takes only matches that have none either, so a run never mixes
  // the two.
  if (run.refIndex == kNoPosition || mark.refIndex == kNoPosition) {
    return run.refIndex == mark.refIndex;
  }
  // A run from frame 5 and entry 20 with a count of 3 goes on only with frame 8 at entry 23.
  return static_cast<uint64_t>(mark.refIndex) == static_cast<uint64_t>(run.refIndex) + run.count;
}

// A mark's frames are aligned with reference entries (a moved frame's entry
// is elsewhere).
bool Aligned(const FrameMark &mark) {
  return mark.refIndex != kNoPosition && mark.cause != "moved";
}

// Where each dropped entry went missing: before the first frame aligned with
// a later entry.
void PlaceDropped(const CheckReport::End &end, StreamModel *model) {
  // The highest entry a frame is aligned with, up to each mark.
  std::vector<int64_t> reach;
  reach.reserve(model->frames.size());
  // The running maximum keeps reach in ascending order, as the binary search below needs, even
  // where a frame is aligned with an earlier entry than the one before it. Until the first aligned
  // frame it stays at kNoPosition, below every entry.
  int64_t highest = kNoPosition;
  for (const FrameMark &mark : model->frames) {
    if (Aligned(mark)) {
      // A run reaches its last frame's entry: from entry 20 with a count of 3, that is 22.
      highest = std::max(highest, mark.refIndex + static_cast<int64_t>(mark.count - 1));
    }
    reach.push_back(highest);
  }
  const FrameMark *last = model->frames.empty() ? nullptr : &model->frames.back();
  // An entry past all that the frames reach is placed after the last frame, or at 0 when there are
  // no frames.
  const uint64_t past = last == nullptr ? 0 : last->frame + last->count;
  for (uint64_t entry : end.dropped) {
    DroppedMark mark;
    mark.ref = entry;
    mark.position = past;
    const int64_t ref = static_cast<int64_t>(mark.ref);
    // With reach 0, 1, 3, 4 and entry 2 dropped, this gives index 2, the mark aligned with entry
    // 3.
    const size_t after =
        static_cast<size_t>(std::upper_bound(reach.begin(), reach.end(), ref) - reach.begin());
    if (after < model->frames.size()) {
      // In a run, the first of its frames past the entry.
      const FrameMark &first = model->frames[after];
      // The mark found is the one that raised reach past the entry, so it has a reference entry.
      // For a run from frame 10 and entry 20 with a count of 5, dropped entry 22 goes before frame
      // 13, the one aligned with entry 23. A mark that starts past the entry adds nothing.
      mark.position = first.frame +
                      (ref >= first.refIndex ? static_cast<uint64_t>(ref - first.refIndex) + 1 : 0);
    }
    mark.description = "reference entry " + std::to_string(mark.ref) +
                       ": dropped (never shown), before frame " + std::to_string(mark.position);
    model->dropped.push_back(mark);
  }
}

}  // namespace

// Any other name counts as a fault, "other" included.
bool IsFault(const std::string &cause) {
  return cause != "match" && cause != "skipped";
}

// The infixes keep a frame and an entry of the same number apart: section s has s-f-9 and s-r-9.
std::string FrameAnchor(const std::string &id, uint64_t frame) {
  return id + "-f-" + std::to_string(frame);
}

std::string EntryAnchor(const std::string &id, uint64_t ref) {
  return id + "-r-" + std::to_string(ref);
}

// Joins frames and dropped entries into runs separately, then merges the two lists by position. A
// run loses its description, as one frame's text would not fit the others.
std::vector<Fault> Faults(const StreamModel &model) {
  std::vector<Fault> frames;
  for (const FrameMark &mark : model.frames) {
    if (!IsFault(mark.cause)) {
      continue;
    }
    Fault *last = frames.empty() ? nullptr : &frames.back();
    // Both the position and the frame number must follow on. Mismatches at 4, 5 and 6 become one
    // fault at 4 with a count of 3; a match in between starts a new one.
    if (last != nullptr && last->cause == mark.cause &&
        last->position + last->count == mark.position && last->first + last->count == mark.frame) {
      last->count += mark.count;
      last->description.clear();
      continue;
    }
    frames.push_back(Fault{mark.cause, mark.position, mark.count, mark.frame, mark.description});
  }
  std::vector<Fault> drops;
  for (const DroppedMark &mark : model.dropped) {
    Fault *last = drops.empty() ? nullptr : &drops.back();
    // Entries join only when listed in ascending order and placed before the same frame: entries 7
    // and 8 at one position give first 7 and a count of 2.
    if (last != nullptr && last->position == mark.position &&
        last->first + last->count == mark.ref) {
      ++last->count;
      last->description.clear();
      continue;
    }
    drops.push_back(Fault{"dropped", mark.position, 1, mark.ref, mark.description});
  }
  std::vector<Fault> faults;
  faults.reserve(frames.size() + drops.size());
  // The merge needs both lists sorted by position. On a tie it takes from its first range, so the
  // drops must be passed first to come before the frame at their position.
  std::merge(drops.begin(), drops.end(), frames.begin(), frames.end(), std::back_inserter(faults),
             [](const Fault &a, const Fault &b) { return a.position < b.position; });
  return faults;
}

// The search finds the first mark that starts past position, and the one before it holds the
// frame: with marks starting at 0, 1 and 5, position 3 gives index 1. The first mark starts at 0,
// so the subtraction cannot wrap unless there are no frames.
size_t StreamModel::MarkAt(uint64_t position) const {
  const auto after =
      std::upper_bound(frames.begin(), frames.end(), position,
                       [](uint64_t p, const FrameMark &mark) { return p < mark.position; });
  return static_cast<size_t>(after - frames.begin()) - 1;
}

uint64_t StreamModel::FrameAt(uint64_t position) const {
  const FrameMark &mark = frames[MarkAt(position)];
  // The offset is nonzero only inside a run, whose frame numbers count up by one.
  return mark.frame + (position - mark.position);
}

// Compacts the marks in place: kept counts those already written and never passes i, so no unread
// mark is overwritten. Each mark still stands for a single frame here, hence the increment by one.
void StreamModelBuilder::JoinMatches() {
  std::vector<FrameMark> &frames = model_.frames;
  size_t kept = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (kept > 0 && Continues(frames[kept - 1], frames[i])) {
      ++frames[kept - 1].count;
      continue;
    }
    if (frames[i].cause == "match") {
      // Swapping with an empty string gives the memory back, where clear would usually keep the
      // buffer.
      std::string().swap(frames[i].description);
    }
    // Moving a mark onto itself could lose its strings.
    if (kept != i) {
      frames[kept] = std::move(frames[i]);
    }
    ++kept;
  }
  frames.resize(kept);
  frames.shrink_to_fit();
  joined_ = true;
}

void StreamModelBuilder::Frame(const CheckReport::Frame &frame) {
  // The joining happens when the first frame past the limit arrives, so a stream of exactly
  // kFullDetailLimit frames keeps every match on its own.
  if (!joined_ && model_.frameCount == kFullDetailLimit) {
    JoinMatches();
  }
  FrameMark mark = ReadFrame(frame, !joined_);
  // The position is the order of arrival, whatever number the report gives the frame.
  mark.position = model_.frameCount++;
  // Counting comes before the folding below, so the counts are of frames, not of marks.
  ++model_.counts[mark.cause];
  if (joined_ && !model_.frames.empty() && Continues(model_.frames.back(), mark)) {
    ++model_.frames.back().count;
    return;
  }
  model_.frames.push_back(std::move(mark));
}

std::string FirstDivergenceText(const std::optional<host::ReportedDivergence> &first) {
  if (!first || (!first->frame && !first->refIndex)) {
    return "";
  }
  if (!first->frame) {
    return "reference entry " + std::to_string(*first->refIndex);
  }
  std::string text = "frame " + std::to_string(*first->frame);
  if (first->refIndex) {
    text += ", reference entry " + std::to_string(*first->refIndex);
  }
  return text;
}

StreamModel StreamModelBuilder::Finish(const CheckReport::Run &run, const CheckReport::End &end,
                                       const std::string &name) {
  StreamModel &model = model_;
  model.name = name.empty() ? run.input : name;
  model.kind = host::KindOption(run.kind);
  if (!run.referenceKind.empty()) {
    model.kind += " (" + run.referenceKind + ")";
  }
  model.reference = run.reference;
  model.layout = run.layout;
  model.mode = run.mode;
  model.result = end.result;
  model.diagnosis = end.summary.diagnosis;
  model.passed = end.summary.passed;
  // The count of dropped entries just below is taken from the list that this fills.
  PlaceDropped(end, &model);
  model.counts["dropped"] = model.dropped.size();
  model.firstDivergence = FirstDivergenceText(end.firstDivergence);
  const std::optional<host::ReportedDivergence> &first = end.firstDivergence;
  // The bound keeps MarkAt within the frames held. A divergence without such a frame is linked to
  // its reference entry instead, if it has one.
  if (first && first->frame && *first->frame < model.frameCount) {
    // Frames are numbered by their input position.
    model.firstDivergenceCause = model.frames[model.MarkAt(*first->frame)].cause;
    // The empty id leaves just the suffix, such as "-f-9"; the section puts its own id in front.
    model.firstDivergenceAnchor = FrameAnchor("", *first->frame);
  } else if (first && first->refIndex) {
    model.firstDivergenceCause = "dropped";
    model.firstDivergenceAnchor = EntryAnchor("", *first->refIndex);
  }
  // A member is not moved on return by itself, so without the move the whole model would be
  // copied. The builder's model is spent afterwards.
  return std::move(model_);
}

// Goes through the same builder, so a long report is folded into runs here too.
StreamModel MakeStreamModel(const CheckReport &report, const std::string &name) {
  StreamModelBuilder builder;
  for (const CheckReport::Frame &frame : report.frames) {
    builder.Frame(frame);
  }
  return builder.Finish(report.run, report.end, name);
}

}  // namespace framesig::html
