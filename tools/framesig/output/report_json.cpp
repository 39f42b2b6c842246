// The JSON report: the run's events as the check report's model, written
// by its writer as they come, so that a long run needs no memory for the
// report.
#include "output/report_json.h"

#include <math.h>

#include "output/report.h"
#include "program/program.h"
#include "report/check_report_writer.h"

namespace framesig::cli {

namespace {

constexpr double kMilliseconds = 1000.0;

using host::CheckReport;

// Recording is tested first, so the search flag matters for checks alone.
const char *Mode(const RunInfo &info) {
  if (info.command == Command::kRecord) {
    return "record";
  }
  return info.search ? "search" : "sequential";
}

// Takes the outcome that ReportedEnd has already judged, so the numbers here agree with the faults
// and the headline given beside them.
CheckReport::Summary ReportedSummary(const Summary &summary, const host::Outcome &outcome) {
  CheckReport::Summary reported;
  reported.frames = summary.frames();
  reported.matched = outcome.matched;
  reported.failed = outcome.failed;
  // The cast relies on verdicts being numbered from 0 without gaps, with counts indexed by the
  // same numbers.
  for (int v = 0; v < host::kVerdictCount; ++v) {
    reported.counts[v] = summary.Count(static_cast<host::Verdict>(v));
  }
  reported.libraryFailed = summary.outcome.LibraryFailed();
  reported.suspicious = summary.suspicious;
  reported.compared = summary.compared();
  // Set only when the number is known, so that a count of 0 is not mistaken for one that was never
  // taken.
  if (summary.uncheckedKnown) {
    reported.notReached = summary.unchecked;
  }
  reported.passed = outcome.passed;
  // Rounds to whole milliseconds: 1.23456 becomes 1234.56, then 1235, and is reported as 1.235.
  reported.seconds = round(summary.seconds * kMilliseconds) / kMilliseconds;
  const host::CauseSummary &diagnosis = summary.diagnosis;
  // Without an alignment there are no causes to count, and the field is left unset instead of
  // showing zeros.
  if (diagnosis.aligned) {
    host::CauseCounts causes;
    for (int c = 0; c < host::kCauseCount; ++c) {
      causes[c] = diagnosis.causes[c];
    }
    reported.causes = causes;
  }
  reported.diagnosis = diagnosis.paragraph;
  if (!summary.hint.empty()) {
    reported.hint = summary.hint;
  }
  return reported;
}

}  // namespace

// Paths and names from the command line can hold any bytes, while JSON text has to be UTF-8, so
// they go through ValidUtf8 first. The HTML report uses this function too, as it does
// ReportedFrame and ReportedEnd, which keeps both reports alike.
CheckReport::Run ReportedRun(const RunInfo &info) {
  CheckReport::Run run;
  run.tool = kProgramName;
  run.version = kProgramVersion;
  run.command = CommandName(info.command);
  run.kind = info.kind.kind;
  run.referenceKind = host::ValidUtf8(info.kind.kindName);
  run.reference = host::ValidUtf8(info.reference);
  run.input = host::ValidUtf8(info.input);
  run.layout = host::ValidUtf8(info.layout);
  run.mode = Mode(info);
  return run;
}

// Sets only the fields that are known for this frame. The kind of the run decides which one of
// misr, md5 and crc may be filled, and a frame without a signature gets none of them.
CheckReport::Frame ReportedFrame(const RunInfo &info, const FrameResult &result) {
  CheckReport::Frame frame;
  frame.frame = result.frame;
  frame.verdict = result.verdict;
  frame.status = result.status;
  if (info.kind.kind == VIDEO_CRC_MODE_MISR) {
    if (result.hasSignature) {
      frame.misr = result.misr;
    }
    // Passed on for MISR runs only, whether or not the frame has a signature.
    frame.suspicion = result.suspicion;
  } else if (info.kind.kind == host::kMd5Kind) {
    if (result.hasSignature) {
      frame.md5 = host::Md5Hex(result.md5);
    }
  } else if (result.hasSignature) {
    frame.crc = result.crc;
  }
  const host::FrameCause &cause = result.cause;
  if (cause.hasCause) {
    frame.cause = cause.cause;
  }
  // A repeat and an extra frame show no entry at a place of their own.
  const bool placed =
      cause.hasCause && cause.cause != host::Cause::kRepeat && cause.cause != host::Cause::kExtra;
  if (placed && cause.hasRefIndex) {
    frame.refIndex = cause.refIndex;
  }
  if (cause.hasDisplacement) {
    frame.displacement = cause.displacement;
  }
  if (cause.hasSignatures) {
    frame.expected = cause.expected;
  }
  if (cause.hasMisrSignatures) {
    frame.expectedMisr = cause.expectedMisr;
  }
  if (!result.bandsDiffer.empty()) {
    frame.bands = result.bandsDiffer;
  }
  return frame;
}

// Dropped entries are reported here from the diagnosis, as neither the JSON nor the HTML report
// handles the Dropped event.
CheckReport::End ReportedEnd(const RunInfo &info, const Summary &summary) {
  CheckReport::End end;
  end.interrupted = summary.interrupted != 0;
  end.dropped = summary.diagnosis.dropped;
  end.repeated = summary.diagnosis.repeated;
  const host::Divergence &first = summary.diagnosis.first;
  host::ReportedDivergence divergence;
  // The frame and the reference index are tested separately, because a divergence may have one
  // without the other. If none was found, the divergence is still assigned, with neither set.
  if (first.found && first.hasFrame) {
    divergence.frame = first.frame;
  }
  if (first.found && first.hasRefIndex) {
    divergence.refIndex = first.refIndex;
  }
  end.firstDivergence = divergence;
  // Judged once and shared by the faults, the summary and the result line, so that they cannot
  // disagree.
  const host::Outcome outcome = summary.Judge(info.reference);
  end.faults = outcome.faults;
  end.moreFaults = outcome.unlistedFaults;
  end.summary = ReportedSummary(summary, outcome);
  if (summary.streamChecked) {
    end.streamMd5 = summary.streamMd5;
    end.expectedStreamMd5 = summary.expectedStreamMd5;
  }
  end.result = host::ValidUtf8(outcome.headline);
  if (!summary.error.empty()) {
    end.error = host::ValidUtf8(summary.error);
  }
  return end;
}

namespace {

// Hands each event to the writer as it comes and keeps no frames.
class JsonReport : public ReportSink {
 public:
  explicit JsonReport(FILE *out) : writer_(out) {}

  void Begin(const RunInfo &info) override {
    // Frame and End need the kind and the reference from this copy, so Begin has to come before
    // them.
    info_ = info;
    writer_.Begin(ReportedRun(info));
  }

  void Frame(const FrameResult &result) override { writer_.Frame(ReportedFrame(info_, result)); }

  void End(const Summary &summary) override { writer_.End(ReportedEnd(info_, summary)); }

 private:
  host::CheckReportWriter writer_;
  RunInfo info_;
};

}  // namespace

std::unique_ptr<ReportSink> MakeJsonReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new JsonReport(out));
}

}  // namespace framesig::cli
