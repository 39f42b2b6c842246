/*
 * Explains a checked stream by aligning its frame keys with the reference and turns the outcome
 * into Python dicts. Diagnose feeds the keys to a cause queue, collects the causes it releases,
 * and then judges them together with the library's verdicts. KeyTuple and KeyOf carry a key out to
 * Python and back. JudgeRecording uses the same judge for a recording, where there is nothing to
 * align.
 */
#include "diagnosis.h"

#include <errno.h>
#include <pybind11/stl.h>

#include "diagnosis/cause_queue.h"
#include "diagnosis/run_outcome.h"
#include "os_error.h"

namespace py = pybind11;

namespace framesig::python {

namespace {

// The crc counts for a signature alone. A number outside FrameKeyKind, such as 7, matches no case
// and becomes None, a key that equals nothing.
host::FrameKey KeyOf(int kind, uint64_t crc) {
  switch (static_cast<FrameKeyKind>(kind)) {
    case FrameKeyKind::kSignature:
      return host::FrameKey::Of(crc);
    case FrameKeyKind::kSkipped:
      return host::FrameKey::Wildcard();
    case FrameKeyKind::kNone:
      break;
  }
  return host::FrameKey::None();
}

// Collects the frames' causes as the queue releases them, in input order.
class Collector : public host::CauseListener {
 public:
  void OnRelease(const host::FrameCause &cause) override { frames.push_back(cause); }
  // Ignored here because Result takes the dropped entries from the queue's summary.
  void OnDropped(const host::DroppedEntry &, uint64_t) override {}

  std::vector<host::FrameCause> frames;
};

// The value is not looked at when has is false, so callers may pass a field that was not set.
py::object Optional(bool has, uint64_t value) {
  return has ? py::object(py::int_(value)) : py::object(py::none());
}

py::dict FrameDict(const host::FrameCause &cause) {
  py::dict frame;
  frame["cause"] = cause.hasCause ? py::object(py::str(host::CauseName(cause.cause))) : py::none();
  // A repeat and an extra frame stand at no entry; a skipped frame has no cause.
  const bool placed =
      cause.hasCause && cause.cause != host::Cause::kRepeat && cause.cause != host::Cause::kExtra;
  // A repeat gives None here even when the queue set an index for it; the entry it repeats is
  // under repeatOf instead.
  frame["refIndex"] = Optional(placed && cause.hasRefIndex, cause.refIndex);
  frame["displacement"] =
      cause.hasDisplacement ? py::object(py::int_(cause.displacement)) : py::object(py::none());
  frame["repeatOf"] =
      Optional(cause.hasCause && cause.cause == host::Cause::kRepeat, cause.repeatOf);
  return frame;
}

py::list Indices(const std::vector<uint64_t> &values) {
  py::list list;
  for (uint64_t value : values) {
    list.append(value);
  }
  return list;
}

// None tells a run that was not aligned from one without faults, which lists the causes with their
// counts, zeros included.
py::object CauseCounts(const host::CauseSummary &summary) {
  if (!summary.aligned) {
    return py::none();
  }
  py::dict causes;
  // Relies on the causes being numbered from 0 without gaps, as the same number picks both the
  // name and the count.
  for (int c = 0; c < host::kCauseCount; ++c) {
    causes[host::CauseName(static_cast<host::Cause>(c))] = summary.causes[c];
  }
  return causes;
}

// A search keeps the library's verdicts: its frames have no causes, and
// its summary no counts nor first divergence.
py::dict Result(const std::vector<host::FrameCause> &causes, const host::CauseSummary &summary) {
  py::dict result;
  py::list frames;
  for (const host::FrameCause &cause : causes) {
    frames.append(FrameDict(cause));
  }
  result["frames"] = frames;
  result["dropped"] = Indices(summary.dropped);
  result["repeated"] = Indices(summary.repeated);
  result["diagnosis"] = summary.paragraph;
  // A divergence may have a frame, a reference entry or both, so each index has its own flag
  // besides found.
  const host::Divergence &first = summary.first;
  result["firstFrame"] = Optional(first.found && first.hasFrame, first.frame);
  result["firstRefIndex"] = Optional(first.found && first.hasRefIndex, first.refIndex);
  result["causes"] = CauseCounts(summary);
  return result;
}

}  // namespace

// The inverse of KeyOf: a signature of 42 becomes (0, 42), which KeyOf turns back into the same
// key. For the other kinds KeyOf ignores the value.
py::tuple KeyTuple(const host::FrameKey &key) {
  FrameKeyKind kind = FrameKeyKind::kNone;
  if (key.kind == host::FrameKey::Kind::kSignature) {
    kind = FrameKeyKind::kSignature;
  } else if (key.kind == host::FrameKey::Kind::kWildcard) {
    kind = FrameKeyKind::kSkipped;
  }
  return py::make_tuple(static_cast<int>(kind), key.value);
}

py::dict Diagnose(const DiagnosisRequest &request) {
  // The three lists are read by a shared index below, so unequal lengths are refused before the
  // reference is opened.
  if (request.kinds.size() != request.crcs.size() ||
      request.verdicts.size() != request.kinds.size()) {
    throw py::value_error("one kind, one CRC and one verdict per frame");
  }
  Collector collector;
  host::CauseQueue queue(&collector);
  host::CauseSettings settings;
  settings.reference = request.reference;
  settings.search = request.search;
  settings.skipDuplicates = request.skipDuplicates;
  std::string error;
  if (!queue.Open(settings, &error)) {
    // The queue may fail without setting errno; EIO then stands in, so that an OSError is still
    // raised.
    ThrowOsError(errno != 0 ? errno : EIO, request.reference, error);
  }
  for (size_t i = 0; i < request.kinds.size(); ++i) {
    host::FrameIdentity identity;
    identity.key = KeyOf(request.kinds[i], request.crcs[i]);
    queue.Add(identity, &error);
  }
  // Finish comes before the summary and the collected causes are read, because the queue releases
  // frames on its own schedule and may hold some until the end.
  queue.Finish(request.wholeReference);
  const host::CauseSummary summary = queue.Summary();
  py::dict result = Result(collector.frames, summary);
  host::RunOutcome outcome;
  // Causes arrive in input order, so index i pairs a frame's cause with that frame's verdict.
  for (size_t i = 0; i < collector.frames.size(); ++i) {
    outcome.Frame(request.verdicts[i], collector.frames[i]);
  }
  host::RunFacts facts;
  facts.needsComparison = true;
  facts.notReached = request.notReached;
  const host::Outcome judged = outcome.Judge(facts, summary);
  result["headline"] = judged.headline;
  result["faults"] = judged.faults;
  result["moreFaults"] = judged.unlistedFaults;
  result["passed"] = judged.passed;
  result["matched"] = judged.matched;
  result["failed"] = judged.failed;
  return result;
}

// Verdicts alone decide here: each frame gets a blank cause and the summary is blank. The
// reference is passed on as text and is not opened.
py::dict JudgeRecording(const std::vector<host::Verdict> &verdicts, const std::string &reference) {
  host::RunOutcome outcome;
  for (host::Verdict verdict : verdicts) {
    outcome.Frame(verdict, host::FrameCause{});
  }
  host::RunFacts facts;
  facts.recording = true;
  facts.reference = reference;
  const host::Outcome judged = outcome.Judge(facts, host::CauseSummary{});
  py::dict result;
  result["headline"] = judged.headline;
  result["faults"] = judged.faults;
  result["passed"] = judged.passed;
  return result;
}

}  // namespace framesig::python
