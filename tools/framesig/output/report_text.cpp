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
constexpr host::Verdict kRecordRows[] = {host::Verdict::kRecorded, host::Verdict::kUnsupported};

class TextReport : public ReportSink {
 public:
  TextReport(FILE *out, bool quiet, Progress *progress)
      : out_(out), quiet_(quiet), progress_(progress) {}

  void Begin(const RunInfo &info) override { info_ = info; }

  void Frame(const FrameResult &result) override {
    if (!StartLine()) {
      return;
    }
    const std::string signature = FormatSignature(info_.kind, result);
    if (Aligned()) {
      fprintf(out_, "%8" PRIu64 "  %s  %-15s  %s", result.frame, signature.c_str(),
              host::VerdictName(result.verdict), CauseText(result.cause).c_str());
    } else {
      fprintf(out_, "%8" PRIu64 "  %s  %s", result.frame, signature.c_str(),
              host::VerdictName(result.verdict));
    }
    if (result.suspicion != host::Suspicion::kNone) {
      fprintf(out_, "  (suspicious: %s)", host::SuspicionName(result.suspicion));
    }
    fputc('\n', out_);
  }

  // A dropped entry's line, where it was dropped: its signature in the
  // signature column, no frame.
  void Dropped(const DroppedResult &entry) override {
    if (!StartLine()) {
      return;
    }
    FrameResult shown;
    shown.hasSignature = entry.hasSignature;
    shown.crc = entry.crc;
    const std::string signature = FormatSignature(info_.kind, shown);
    const std::string blank(signature.size(), ' ');
    fprintf(out_, "%8s  %s  %-15s  dropped ref %" PRIu64 "\n", "",
            entry.hasSignature ? signature.c_str() : blank.c_str(), "", entry.refIndex);
  }

  void End(const Summary &summary) override {
    // A run that stopped before its first frame has only its error message.
    if (!summary.error.empty() && summary.frames == 0) {
      return;
    }
    if (headerShown_) {
      fputc('\n', out_);
    } else {
      fprintf(out_, "framesig %s: %s\n", CommandName(info_.command), Title().c_str());
    }
    fprintf(out_, "summary of %" PRIu64 " frames\n", summary.frames);
    if (info_.command == Command::kRecord) {
      PrintRows(kRecordRows, sizeof kRecordRows / sizeof kRecordRows[0], summary);
    } else {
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
    fprintf(out_, "result: %s\n", host::EscapeControls(OutcomeLine(info_, summary)).c_str());
    fflush(out_);
  }

 private:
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

  void PrintHeader() {
    fprintf(out_, "framesig %s: %s\n", CommandName(info_.command), Title().c_str());
    if (info_.kind.kind == VIDEO_CRC_MODE_MISR) {
      if (Aligned()) {
        fprintf(out_, "%8s  %-43s  %-15s  %s\n", "frame", "signatures (first buffer)", "verdict",
                "cause");
      } else {
        fprintf(out_, "%8s  %-43s  %s\n", "frame", "signatures (first buffer)", "verdict");
      }
    } else if (info_.kind.kind == host::kMd5Kind) {
      if (Aligned()) {
        fprintf(out_, "%8s  %-32s  %-15s  %s\n", "frame", "MD5", "verdict", "cause");
      } else {
        fprintf(out_, "%8s  %-32s  %s\n", "frame", "MD5", "verdict");
      }
    } else {
      if (Aligned()) {
        fprintf(out_, "%8s  %-8s  %-15s  %s\n", "frame", "CRC", "verdict", "cause");
      } else {
        fprintf(out_, "%8s  %-8s  %s\n", "frame", "CRC", "verdict");
      }
    }
  }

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
      case host::Cause::kMismatch:
        return name + " ref " + std::to_string(cause.refIndex);
      case host::Cause::kMoved:
        return name + " ref " + std::to_string(cause.refIndex) + " (" +
               (cause.displacement > 0 ? "+" : "") + std::to_string(cause.displacement) + ")";
      case host::Cause::kRepeat:
        return name + " of frame " + std::to_string(cause.repeatOf);
      default:
        break;
    }
    return name;
  }

  void PrintDiagnosis(const host::CauseSummary &diagnosis) {
    if (diagnosis.aligned) {
      fprintf(out_, "causes\n");
      for (int c = 0; c < host::kCauseCount; ++c) {
        PrintRow(host::CauseName(static_cast<host::Cause>(c)), diagnosis.causes[c]);
      }
    }
    if (!diagnosis.aligned && !diagnosis.searched) {
      return;
    }
    if (diagnosis.first.found) {
      const char *cause = host::CauseName(diagnosis.first.cause);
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
  Progress *progress_;
  RunInfo info_;
  bool headerShown_ = false;
};

}  // namespace

std::unique_ptr<ReportSink> MakeTextReport(FILE *out, bool quiet, Progress *progress) {
  if (!quiet) {
    // Each frame's line goes out as it is known, also into a pipe (tee, a
    // CI log) that would otherwise hold back a buffer full.
    setvbuf(out, nullptr, _IOLBF, 0);
  }
  return std::unique_ptr<ReportSink>(new TextReport(out, quiet, progress));
}

}  // namespace framesig::cli
