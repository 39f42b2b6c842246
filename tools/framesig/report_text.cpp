// The human-readable report on standard output: a line per frame, then a
// summary table.
#include <inttypes.h>

#include "framesig.h"
#include "progress.h"
#include "report.h"

namespace framesig_cli {

namespace {

// Verdicts in the order of the summary table, for each command.
constexpr Verdict kCheckRows[] = {
    Verdict::kMatch,          Verdict::kMismatch, Verdict::kReorder,     Verdict::kDuplicate,
    Verdict::kReferenceEnded, Verdict::kSkipped,  Verdict::kUnsupported,
};
// Neither table holds kError; End adds that row itself when its count is not zero.
constexpr Verdict kRecordRows[] = {Verdict::kRecorded, Verdict::kUnsupported};

class TextReport : public ReportSink {
 public:
  // Neither the stream nor the progress object is owned, and both must outlive the report. Frame
  // uses progress_ without a null test unless the report is quiet.
  TextReport(FILE *out, bool quiet, Progress *progress)
      : out_(out), quiet_(quiet), progress_(progress) {}

  void Begin(const RunInfo &info) override { info_ = info; }

  void Frame(const FrameResult &result) override {
    if (quiet_) {
      return;
    }
    progress_->Hide();
    // The header waits for the first frame, so a run that fails before it prints no header over an
    // empty table.
    if (!headerShown_) {
      PrintHeader();
      headerShown_ = true;
    }
    const std::string signature = FormatSignature(info_.kind, result);
    fprintf(out_, "%8" PRIu64 "  %s  %s", result.frame, signature.c_str(),
            VerdictName(result.verdict));
    if (result.suspicion != Suspicion::kNone) {
      fprintf(out_, "  (suspicious: %s)", SuspicionName(result.suspicion));
    }
    fputc('\n', out_);
  }

  void End(const Summary &summary) override {
    // A run that stopped before its first frame has only its error message.
    if (!summary.error.empty() && summary.frames == 0) {
      return;
    }
    // A quiet run, or one without frames, has printed no header, so the title line is written
    // here. Otherwise a blank line sets the summary off from the frames.
    if (headerShown_) {
      fputc('\n', out_);
    } else {
      fprintf(out_, "framesig %s: %s\n", CommandName(info_.command), Title().c_str());
    }
    fprintf(out_, "summary of %" PRIu64 " frames\n", summary.frames);
    if (info_.command == Command::kRecord) {
      // The row count comes from sizeof, which works only while the tables are arrays and not
      // pointers.
      PrintRows(kRecordRows, sizeof kRecordRows / sizeof kRecordRows[0], summary);
    } else {
      PrintRows(kCheckRows, sizeof kCheckRows / sizeof kCheckRows[0], summary);
    }
    if (summary.Count(Verdict::kError) != 0) {
      PrintRow(VerdictName(Verdict::kError), summary.Count(Verdict::kError));
    }
    if (info_.kind.kind == VIDEO_CRC_MODE_MISR) {
      PrintRow("suspicious", summary.suspicious);
    }
    if (summary.uncheckedKnown) {
      PrintRow("not reached", summary.unchecked);
    }
    fprintf(out_, "result: %s\n", OutcomeLine(info_, summary).c_str());
    // A quiet report has no line buffering set, so its summary might otherwise stay in the buffer.
    fflush(out_);
  }

 private:
  std::string Title() const {
    const bool record = info_.command == Command::kRecord;
    // A recording reads "... reference R from I (layout)", a check "... reference R, input I
    // (layout), sequential".
    std::string title = std::string(info_.kind.label) + " reference " + info_.reference +
                        (record ? " from " : ", input ") + info_.input + " (" + info_.layout + ")";
    if (!record) {
      title += info_.search ? ", search" : ", sequential";
    }
    return title;
  }

  void PrintHeader() {
    fprintf(out_, "framesig %s: %s\n", CommandName(info_.command), Title().c_str());
    if (info_.kind.kind == VIDEO_CRC_MODE_MISR) {
      // The number column matches the width of 8 in Frame. Frame does not pad the signature, so
      // the verdicts line up only if FormatSignature returns 43 characters here, or 8 for a CRC.
      fprintf(out_, "%8s  %-43s  %s\n", "frame", "signatures (first buffer)", "verdict");
    } else {
      fprintf(out_, "%8s  %-8s  %s\n", "frame", "CRC", "verdict");
    }
  }

  void PrintRows(const Verdict *rows, size_t count, const Summary &summary) {
    for (size_t i = 0; i < count; ++i) {
      PrintRow(VerdictName(rows[i]), summary.Count(rows[i]));
    }
  }

  void PrintRow(const char *name, uint64_t count) {
    // A name longer than 16 characters is not cut; it pushes its count to the right.
    fprintf(out_, "  %-16s %8" PRIu64 "\n", name, count);
  }

  FILE *out_;
  bool quiet_;
  Progress *progress_;
  RunInfo info_;
  bool headerShown_ = false;
};

}  // namespace

std::unique_ptr<ReportSink> MakeTextReport(FILE *out, bool quiet, Progress *progress) {
  // setvbuf has to come before any other operation on the stream, so a report that is not quiet
  // must be made before anything is written to out.
  if (!quiet) {
    // Each frame's line goes out as it is known, also into a pipe (tee, a
    // CI log) that would otherwise hold back a buffer full.
    setvbuf(out, nullptr, _IOLBF, 0);
  }
  return std::unique_ptr<ReportSink>(new TextReport(out, quiet, progress));
}

}  // namespace framesig_cli
