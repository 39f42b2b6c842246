/*
 * Aligns two decoded runs by frame hash and tallies how their frames compare. CompareStreams
 * hashes B into a table, sends A's hashes through the diagnosis into a collector, and begins
 * comparing after Finish, once the causes are known. Judge then settles the paired frames and
 * feeds the running averages, while dropped entries are woven in between A's frames for the
 * listener. An averaged tolerance is settled last, because it needs the whole stream.
 */
#include "compare/stream_compare.h"

#include "diagnosis/signature.h"

namespace framesig::host {

namespace {

// Every cause, collected in A's order, before any pair is compared.
class CauseCollector : public DiagnosisSink {
 public:
  explicit CauseCollector(uint64_t frames) : causes_(frames) {}
  // Stored by frame number, so cause.frame must be below the count given to the constructor; the
  // vector does not grow here.
  void OnFrame(const FrameCause &cause) override { causes_[cause.frame] = cause; }
  void OnDropped(const DroppedEntry &entry) override { dropped_.push_back(entry); }
  const std::vector<FrameCause> &causes() const { return causes_; }
  const std::vector<DroppedEntry> &dropped() const { return dropped_; }

 private:
  std::vector<FrameCause> causes_;
  std::vector<DroppedEntry> dropped_;
};

bool PairedCause(Cause cause) {
  return cause == Cause::kMatch || cause == Cause::kMismatch || cause == Cause::kMoved;
}

void Judge(const std::vector<PlaneRegion> &planes, const FrameRun &a, const FrameRun &b,
           const CompareSettings &settings, ComparedFrame *frame, CompareTally *tally) {
  const uint8_t *frameA = a.Frame(frame->frame);
  // B is indexed by refIndex, not by A's number: after one dropped frame, A's frame 5 can pair
  // with B's frame 6.
  const uint8_t *frameB = b.Frame(frame->cause.refIndex);
  const bool ssim = settings.diff.ssim;
  // Equal 64-bit XXH3 hashes: the chance that two frames that differ share
  // one is 2^-64, far below the library's own 32-bit CRC; reading both
  // frames again would double the cost of every identical pair.
  if (frame->cause.cause != Cause::kMismatch) {
    frame->result = PairResult::kIdentical;
    ++tally->identical;
    tally->averages.AddIdentical(planes, ssim);
    return;
  }
  frame->planes = DiffFrame(planes, frameA, frameB, settings.diff);
  tally->averages.Add(frame->planes);
  const Tolerance &tolerance = settings.tolerance;
  // Under an averaged tolerance a differing pair falls through to kDiffers and beyond, with broken
  // left empty; CompareStreams may move the count once the averages are known.
  if (tolerance.Any() && !tolerance.averaged &&
      WithinTolerance(tolerance, frame->planes, &frame->broken)) {
    frame->result = PairResult::kWithinTolerance;
    ++tally->withinTolerance;
    return;
  }
  frame->result = PairResult::kDiffers;
  ++tally->beyond;
}

std::string Count(uint64_t n, const char *what) {
  return std::to_string(n) + " " + what;
}

}  // namespace

const char *PairResultName(PairResult result) {
  switch (result) {
    case PairResult::kIdentical:
      return "identical";
    case PairResult::kWithinTolerance:
      return "within tolerance";
    case PairResult::kDiffers:
      return "differs";
    case PairResult::kNone:
      break;
  }
  return "";
}

bool CompareTally::Passed() const {
  // Mismatches are not tested by cause, because Judge has already sorted those pairs into
  // withinTolerance or beyond.
  return beyond == 0 && averagesWithin && causes[static_cast<int>(Cause::kRepeat)] == 0 &&
         causes[static_cast<int>(Cause::kMoved)] == 0 &&
         causes[static_cast<int>(Cause::kExtra)] == 0 &&
         causes[static_cast<int>(Cause::kDropped)] == 0;
}

std::string CompareTally::Result() const {
  if (Passed()) {
    return "PASS";
  }
  std::vector<std::string> parts;
  if (beyond != 0) {
    parts.push_back(Count(beyond, "differ"));
  }
  if (!averagesWithin) {
    parts.push_back("averages beyond " + averagesBroken);
  }
  for (Cause cause : {Cause::kDropped, Cause::kRepeat, Cause::kMoved, Cause::kExtra}) {
    if (causes[static_cast<int>(cause)] != 0) {
      parts.push_back(Count(causes[static_cast<int>(cause)], CauseName(cause)));
    }
  }
  // With beyond at 3 and averagesBroken at "y psnr=40", the text becomes "FAIL: 3 differ, averages
  // beyond y psnr=40".
  std::string text = "FAIL: ";
  for (size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : ", ") + parts[i];
  }
  return text;
}

CompareTally CompareStreams(const std::vector<PlaneRegion> &planes, const FrameRun &a,
                            const FrameRun &b, const CompareSettings &settings,
                            CompareListener *listener) {
  CompareTally tally;
  tally.framesA = a.frames;
  tally.framesB = b.frames;
  SignatureTable table;
  table.Reserve(b.frames);
  for (uint64_t i = 0; i < b.frames; ++i) {
    table.Add(FrameHash(planes, b.Frame(i)));
  }
  CauseCollector collector(a.frames);
  DiagnosisOptions options;
  options.window = settings.window;
  StreamDiagnosis diagnosis(table, options, &collector);
  for (uint64_t i = 0; i < a.frames; ++i) {
    diagnosis.Add(FrameKey::Of(FrameHash(planes, a.Frame(i))));
  }
  diagnosis.Finish(true);

  const std::vector<DroppedEntry> &dropped = collector.dropped();
  size_t nextDropped = 0;
  // Reports the entries due before A's given frame and moves nextDropped past them, which relies
  // on beforeFrame not decreasing through the list. With entries at 2, 2 and 5, the call for frame
  // 2 reports the first two and leaves the third for frame 5.
  auto dropBefore = [&](uint64_t frame) {
    while (nextDropped < dropped.size() && dropped[nextDropped].beforeFrame <= frame) {
      ++tally.causes[static_cast<int>(Cause::kDropped)];
      listener->OnDropped(dropped[nextDropped++]);
    }
  };
  for (uint64_t i = 0; i < a.frames; ++i) {
    dropBefore(i);
    ComparedFrame frame;
    frame.frame = i;
    frame.cause = collector.causes()[i];
    ++tally.causes[static_cast<int>(frame.cause.cause)];
    // Without a refIndex there is no frame of B to read, so the result stays kNone.
    if (PairedCause(frame.cause.cause) && frame.cause.hasRefIndex) {
      Judge(planes, a, b, settings, &frame, &tally);
    }
    listener->OnFrame(frame);
  }
  // Flushes entries placed after A's last frame, which the loop does not reach.
  dropBefore(UINT64_MAX);
  if (settings.tolerance.Any() && settings.tolerance.averaged) {
    tally.averagesWithin =
        WithinTolerance(settings.tolerance, tally.averages.AsPlanes(), &tally.averagesBroken);
    // The listener has already been told kDiffers for these pairs; what changes here is the
    // counts, so that Passed finds beyond at 0.
    if (tally.averagesWithin) {
      tally.withinTolerance = tally.beyond;
      tally.beyond = 0;
    }
  }
  return tally;
}

}  // namespace framesig::host
