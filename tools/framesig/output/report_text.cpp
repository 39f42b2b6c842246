// The human-readable report on standard output: a line per frame, then a
// summary table.
#include <inttypes.h>

#include "framesig.h"
#include "output/report.h"
#include "program/progress.h"
#include "report/control_characters.h"

namespace framesig::cli {

namespace {

// Verdicts in the order of the summary table, for each command.
constexpr host::Verdict kCheckRows[] = {
    host::Verdict::kMatch,       host::Verdict::kMismatch,       host::Verdict::kReorder,
    host::Verdict::kDuplicate,   host::Verdict::kReferenceEnded, host::Verdict::kSkipped,
    host::Verdict::kUnsupported,
};
// kError is in neither table: End prints its row only when such frames occurred.
constexpr host::Verdict kRecordRows[] = {host::Verdict::kRecorded, host::Verdict::kUnsupported};

// The column of the library's verdict: what the library's contract says of
// the frame, not what explains it (the cause).
constexpr const char kStatusColumn[] = "library status";

// Prints frames as they come, but holds consecutive faults back so that a run of them takes one
// line. Two runs can be pending, group_ for faulty frames and dropped_ for dropped reference
// entries; each side flushes the other before it opens its own, so at most one is open and the
// lines keep the order of the events. End flushes what is left and prints the summary. Begin has
// to come first, since the header and the columns depend on info_.
class TextReport : public ReportSink {
 public:
  TextReport(FILE *out, bool quiet, bool everyFrame, Progress *progress)
      : out_(out), quiet_(quiet), everyFrame_(everyFrame), progress_(progress) {}

  void Begin(const RunInfo &info) override { info_ = info; }

  void Frame(const FrameResult &result) override {
    Add(result);
    // The rows its band signatures name, under the frame's own line.
    if (!result.bandsDiffer.empty()) {
      // Prints the pending line now, this frame included, so that the bands follow it; the next
      // faulty frame then starts a new group.
      FlushGroup();
      if (StartLine()) {
        fprintf(out_, "frame %llu: %s differ\n", static_cast<unsigned long long>(result.frame),
                result.bandsDiffer.c_str());
      }
    }
  }

  // Prints the frame at once when every frame is wanted; otherwise extends the open group, or
  // closes it and opens a new one if the frame is at fault. Passing frames print nothing but still
  // end a run.
  void Add(const FrameResult &result) {
    FlushDropped();
    if (everyFrame_) {
      PrintFrames(result, result.frame, result);
      return;
    }
    if (group_.open && Joins(result)) {
      group_.last = result;
      // Frames can share a cause and differ in verdict; the run then leaves the verdict column
      // empty.
      group_.sameVerdict = group_.sameVerdict && result.verdict == group_.first.verdict;
      return;
    }
    FlushGroup();
    if (IsFault(result)) {
      group_ = Group{true, result, result, true};
    }
  }

  // A dropped entry comes between the frames, where it was dropped; a run
  // of them is one line, with the first one's signature when it is alone.
  void Dropped(const DroppedResult &entry) override {
    FlushGroup();
    // Only the next reference index extends the run: 4, 5, 6 become "dropped refs 4-6", and a
    // following 9 starts another.
    if (dropped_.open && entry.refIndex == dropped_.last + 1) {
      dropped_.last = entry.refIndex;
      return;
    }
    FlushDropped();
    dropped_ = DroppedRun{true, entry, entry.refIndex};
  }

  void End(const Summary &summary) override {
    FlushDropped();
    FlushGroup();
    // A run that stopped before its first frame has only its error message.
    if (!summary.error.empty() && summary.frames() == 0) {
      return;
    }
    // Without a printed frame line, as in a quiet run or one without faults, the title has not
    // been shown yet and stands in for the header.
    if (headerShown_) {
      fputc('\n', out_);
    } else {
      fprintf(out_, "framesig %s: %s\n", CommandName(info_.command), Title().c_str());
    }
    fprintf(out_, "summary of %" PRIu64 " frames\n", summary.frames());
    if (info_.command == Command::kRecord) {
      PrintRows(kRecordRows, sizeof kRecordRows / sizeof kRecordRows[0], summary);
    } else {
      PrintCauses(summary.diagnosis);
      fprintf(out_, "library statuses\n");
      PrintRows(kCheckRows, sizeof kCheckRows / sizeof kCheckRows[0], summary);
    }
    if (summary.Count(host::Verdict::kError) != 0) {
      PrintRow(host::VerdictName(host::Verdict::kError), summary.Count(host::Verdict::kError));
    }
    if (info_.kind.kind == VIDEO_CRC_MODE_MISR) {
      PrintRow("suspicious", summary.suspicious);
    }
    if (summary.uncheckedKnown) {
      PrintRow("not reached", summary.unchecked);
    }
    PrintDiagnosis(summary.diagnosis);
    if (!summary.hint.empty()) {
      fprintf(out_, "hint: %s\n", host::EscapeControls(summary.hint).c_str());
    }
    fprintf(out_, "result: %s\n", host::EscapeControls(OutcomeLine(info_, summary)).c_str());
    fflush(out_);
  }

 private:
  // Consecutive faulty frames told on one line.
  struct Group {
    bool open = false;
    FrameResult first;
    FrameResult last;
    bool sameVerdict = true;
  };
  struct DroppedRun {
    bool open = false;
    DroppedResult first;
    uint64_t last = 0;
  };

  // A frame with a cause other than a match, or without a cause and failed
  // by its library verdict.
  static bool IsFault(const FrameResult &result) {
    // The cause outranks the verdict: a frame explained as a match is no fault here even if
    // VerdictFails would say so.
    return result.cause.hasCause ? result.cause.cause != host::Cause::kMatch
                                 : host::VerdictFails(result.verdict);
  }

  // Whether result goes on the open group's run: the next frame, with the
  // same fault, as the run tells it.
  bool Joins(const FrameResult &result) const {
    const FrameResult &last = group_.last;
    const host::FrameCause &a = last.cause;
    const host::FrameCause &b = result.cause;
    // A cause on one side only would mix two kinds of text on one line.
    if (!IsFault(result) || result.frame != last.frame + 1 || a.hasCause != b.hasCause) {
      return false;
    }
    if (!b.hasCause) {
      return result.verdict == last.verdict;
    }
    switch (b.cause) {
      // The reference has to advance in step with the frames, because the line prints both as
      // ranges: frames 5-7 against refs 8-10 join, a jump to ref 12 does not.
      case host::Cause::kMismatch:
        return a.cause == b.cause && b.refIndex == a.refIndex + 1;
      // Repeats join only when they copy the same frame, since the line shows the first one's text
      // for the whole run.
      case host::Cause::kRepeat:
        return a.cause == b.cause && b.repeatOf == a.repeatOf;
      case host::Cause::kExtra:
        return a.cause == b.cause;
      // Other causes, such as kMoved, get a line for each frame.
      default:
        break;
    }
    return false;
  }

  void FlushGroup() {
    if (group_.open) {
      PrintFrames(group_.first, group_.last.frame, group_.last);
      group_.open = false;
    }
  }

  void FlushDropped() {
    // The order matters: with nothing pending StartLine is not called, so no header appears and
    // the progress line stays. A quiet run discards the entry here.
    if (!dropped_.open || !StartLine()) {
      dropped_.open = false;
      return;
    }
    dropped_.open = false;
    const DroppedResult &entry = dropped_.first;
    const bool single = dropped_.last == entry.refIndex;
    FrameResult shown;
    shown.hasSignature = entry.hasSignature && single;
    shown.crc = entry.crc;
    const std::string signature = FormatSignature(info_.kind, shown);
    // A signature belongs to one entry, so a range gets blanks of the same width, which keeps the
    // reference text under the cause column.
    const std::string blank(signature.size(), ' ');
    const std::string refs = single ? "dropped ref " + std::to_string(entry.refIndex)
                                    : "dropped refs " + std::to_string(entry.refIndex) + "-" +
                                          std::to_string(dropped_.last);
    // The frame and verdict columns stay empty: a dropped entry has no output frame.
    fprintf(out_, "%8s  %s  %-15s  %s\n", "",
            shown.hasSignature ? signature.c_str() : blank.c_str(), "", refs.c_str());
  }

  // The line of frames first.frame to lastFrame: one frame's line as it is,
  // or a run's, with the frames' range and what they share.
  void PrintFrames(const FrameResult &first, uint64_t lastFrame, const FrameResult &last) {
    if (!StartLine()) {
      return;
    }
    // The last result is needed only for the final reference index of a mismatch run; the rest of
    // the line comes from first and lastFrame.
    const bool single = first.frame == lastFrame;
    FrameResult shown = first;
    shown.hasSignature = first.hasSignature && single;
    std::string signature = FormatSignature(info_.kind, shown);
    if (!single) {
      signature.assign(signature.size(), ' ');
    }
    const std::string frames = single
                                   ? std::to_string(first.frame)
                                   : std::to_string(first.frame) + "-" + std::to_string(lastFrame);
    const char *verdict = single || group_.sameVerdict ? host::VerdictName(first.verdict) : "";
    if (Aligned()) {
      std::string cause = CauseText(first.cause);
      // CauseText names one reference and its expected signature, which would not hold for a whole
      // run, so a run of mismatches shows its range of references instead.
      if (!single && first.cause.hasCause && first.cause.cause == host::Cause::kMismatch) {
        cause = "mismatch refs " + std::to_string(first.cause.refIndex) + "-" +
                std::to_string(last.cause.refIndex);
      }
      fprintf(out_, "%8s  %s  %-15s  %s", frames.c_str(), signature.c_str(), verdict,
              cause.c_str());
    } else {
      fprintf(out_, "%8s  %s  %s", frames.c_str(), signature.c_str(), verdict);
    }
    if (single && first.suspicion != host::Suspicion::kNone) {
      fprintf(out_, "  (suspicious: %s)", host::SuspicionName(first.suspicion));
    }
    fputc('\n', out_);
  }

  std::string Title() const {
    const bool record = info_.command == Command::kRecord;
    std::string title = std::string(info_.kind.label) + " reference " +
                        host::EscapeControls(info_.reference) + (record ? " from " : ", input ") +
                        host::EscapeControls(info_.input) + " (" + info_.layout + ")";
    if (!record) {
      title += info_.search ? ", search" : ", sequential";
    }
    return title;
  }

  // Where a frame's line may be printed: not when quiet; otherwise the
  // progress line goes and the header comes first, once.
  bool StartLine() {
    // Quiet returns before progress_ is used, and headerShown_ stays false, which makes End print
    // the title itself.
    if (quiet_) {
      return false;
    }
    progress_->Hide();
    if (!headerShown_) {
      PrintHeader();
      headerShown_ = true;
    }
    return true;
  }

  // The widths have to match what PrintFrames prints. It does not pad signatures, so 43, 32 and 8
  // must equal the length of the text FormatSignature gives for each kind; an MD5 is 32 hex digits
  // and a CRC-32 is 8.
  void PrintHeader() {
    fprintf(out_, "framesig %s: %s\n", CommandName(info_.command), Title().c_str());
    if (info_.kind.kind == VIDEO_CRC_MODE_MISR) {
      if (Aligned()) {
        fprintf(out_, "%8s  %-43s  %-15s  %s\n", "frame", "signatures (first buffer)",
                kStatusColumn, "cause");
      } else {
        fprintf(out_, "%8s  %-43s  %s\n", "frame", "signatures (first buffer)", kStatusColumn);
      }
    } else if (info_.kind.kind == host::kMd5Kind) {
      if (Aligned()) {
        fprintf(out_, "%8s  %-32s  %-15s  %s\n", "frame", "MD5", "verdict", "cause");
      } else {
        fprintf(out_, "%8s  %-32s  %s\n", "frame", "MD5", "verdict");
      }
    } else {
      if (Aligned()) {
        fprintf(out_, "%8s  %-8s  %-15s  %s\n", "frame", "CRC", kStatusColumn, "cause");
      } else {
        fprintf(out_, "%8s  %-8s  %s\n", "frame", "CRC", kStatusColumn);
      }
    }
  }

  // True for a sequential check. The header and PrintFrames both ask here whether there is a cause
  // column, so they cannot disagree.
  bool Aligned() const { return info_.command == Command::kCheck && !info_.search; }

  // "match ref 10", "repeat of frame 15", "moved ref 12 (+2)", ...
  static std::string CauseText(const host::FrameCause &cause) {
    using host::Cause;
    if (!cause.hasCause) {
      return "-";
    }
    const std::string name = host::CauseName(cause.cause);
    switch (cause.cause) {
      case host::Cause::kMatch:
        return name + " ref " + std::to_string(cause.refIndex);
      case host::Cause::kMismatch: {
        std::string text = name + " ref " + std::to_string(cause.refIndex);
        // The longer MISR text needs 55 characters and the terminating null, with four values of 8
        // digits.
        char expected[80];
        if (cause.hasSignatures) {
          snprintf(expected, sizeof expected, " (expected %08X)", cause.expected);
          text += expected;
        } else if (cause.hasMisrSignatures) {
          const host::MisrSignature &m = cause.expectedMisr;
          snprintf(expected, sizeof expected, " (expected dpb %08x/%08x opb %08x/%08x)", m.dpbLuma,
                   m.dpbChroma, m.opbLuma, m.opbChroma);
          text += expected;
        }
        return text;
      }
      case host::Cause::kMoved:
        // to_string writes the minus sign itself, so only a positive displacement needs its sign
        // added.
        return name + " ref " + std::to_string(cause.refIndex) + " (" +
               (cause.displacement > 0 ? "+" : "") + std::to_string(cause.displacement) + ")";
      case host::Cause::kRepeat:
        return name + " of frame " + std::to_string(cause.repeatOf);
      default:
        break;
    }
    return name;
  }

  void PrintCauses(const host::CauseSummary &diagnosis) {
    if (!diagnosis.aligned) {
      return;
    }
    fprintf(out_, "causes\n");
    // Zero counts are printed too; the loop relies on causes numbered from 0 without gaps.
    for (int c = 0; c < host::kCauseCount; ++c) {
      PrintRow(host::CauseName(static_cast<host::Cause>(c)), diagnosis.causes[c]);
    }
  }

  void PrintDiagnosis(const host::CauseSummary &diagnosis) {
    if (!diagnosis.aligned && !diagnosis.searched) {
      return;
    }
    if (diagnosis.first.found) {
      const char *cause = host::CauseName(diagnosis.first.cause);
      // A divergence can lie in the reference alone, with no output frame to name; it is then
      // given by its reference index.
      if (diagnosis.first.hasFrame) {
        fprintf(out_, "first divergence: frame %" PRIu64 " (%s)\n", diagnosis.first.frame, cause);
      } else {
        fprintf(out_, "first divergence: reference frame %" PRIu64 " (%s)\n",
                diagnosis.first.refIndex, cause);
      }
    }
    fprintf(out_, "diagnosis: %s\n",
            diagnosis.paragraph.empty() ? "every frame matches its reference frame"
                                        : diagnosis.paragraph.c_str());
  }

  void PrintRows(const host::Verdict *rows, size_t count, const Summary &summary) {
    for (size_t i = 0; i < count; ++i) {
      PrintRow(host::VerdictName(rows[i]), summary.Count(rows[i]));
    }
  }

  void PrintRow(const char *name, uint64_t count) {
    fprintf(out_, "  %-16s %8" PRIu64 "\n", name, count);
  }

  FILE *out_;
  bool quiet_;
  bool everyFrame_;
  // Borrowed, like out_; both have to outlive the report.
  Progress *progress_;
  RunInfo info_;
  bool headerShown_ = false;
  Group group_;
  DroppedRun dropped_;
};

}  // namespace

// Has to be called before anything is written to out: C allows setvbuf only between opening a
// stream and its first use. A quiet run keeps the stream's own buffering.
std::unique_ptr<ReportSink> MakeTextReport(FILE *out, bool quiet, bool everyFrame,
                                           Progress *progress) {
  if (!quiet) {
    // Each frame's line goes out as it is known, also into a pipe (tee, a
    // CI log) that would otherwise hold back a buffer full.
    setvbuf(out, nullptr, _IOLBF, 0);
  }
  return std::unique_ptr<ReportSink>(new TextReport(out, quiet, everyFrame, progress));
}

}  // namespace framesig::cli
