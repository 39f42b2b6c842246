// The JSON report: the run, every frame's result as it comes, then the
// summary. Written as the frames are checked, so that a long run needs no
// memory for it.
#include <inttypes.h>

#include "cli.h"
#include "framesig.h"
#include "report.h"

namespace framesig_cli {

namespace {

// Summary keys of the verdict counts.
const char *CountKey(Verdict verdict) {
  switch (verdict) {
    case Verdict::kReferenceEnded:
      return "referenceEnded";
    default:
      break;
  }
  return VerdictName(verdict);
}

// A JSON string literal of text.
std::string Quote(const std::string &text) {
  const std::string valid = ValidUtf8(text);
  std::string out = "\"";
  for (char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Hex(uint32_t value, const char *format) {
  char text[16];
  snprintf(text, sizeof text, format, value);
  return Quote(text);
}

class JsonReport : public ReportSink {
 public:
  explicit JsonReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override {
    info_ = info;
    const char *mode = info.command == Command::kRecord ? "record"
                       : info.search                    ? "search"
                                                        : "sequential";
    fprintf(out_, "{\n  \"tool\": \"framesig\",\n  \"version\": %s,\n",
            Quote(FRAMESIG_VERSION).c_str());
    fprintf(out_, "  \"command\": %s,\n", Quote(CommandName(info.command)).c_str());
    fprintf(out_, "  \"kind\": %s,\n", Quote(info.kind.option).c_str());
    fprintf(out_, "  \"referenceKind\": %s,\n", Quote(info.kind.kindName).c_str());
    fprintf(out_, "  \"reference\": %s,\n", Quote(info.reference).c_str());
    fprintf(out_, "  \"input\": %s,\n", Quote(info.input).c_str());
    fprintf(out_, "  \"layout\": %s,\n", Quote(info.layout).c_str());
    fprintf(out_, "  \"mode\": %s,\n", Quote(mode).c_str());
    fputs("  \"frames\": [", out_);
  }

  void Frame(const FrameResult &result) override {
    fprintf(out_, "%s\n    {\"frame\": %" PRIu64 ", \"verdict\": %s, \"status\": %" PRId32 ", ",
            first_ ? "" : ",", result.frame, Quote(VerdictName(result.verdict)).c_str(),
            result.status);
    first_ = false;
    if (info_.kind.kind == VIDEO_CRC_MODE_MISR) {
      WriteMisr(result);
    } else if (result.hasSignature) {
      fprintf(out_, "\"crc\": %s}", Hex(result.crc, "%08X").c_str());
    } else {
      fputs("\"crc\": null}", out_);
    }
  }

  void End(const Summary &summary) override {
    fputs(first_ ? "],\n" : "\n  ],\n", out_);
    fprintf(out_, "  \"summary\": {\"frames\": %" PRIu64, summary.frames);
    for (int v = 0; v < kVerdictCount; ++v) {
      fprintf(out_, ", \"%s\": %" PRIu64, CountKey(static_cast<Verdict>(v)), summary.counts[v]);
    }
    fprintf(out_, ", \"suspicious\": %" PRIu64, summary.suspicious);
    if (summary.uncheckedKnown) {
      fprintf(out_, ", \"notReached\": %" PRIu64, summary.unchecked);
    } else {
      fputs(", \"notReached\": null", out_);
    }
    fprintf(out_, ", \"failed\": %" PRIu64 ", \"passed\": %s, \"seconds\": %.3f},\n",
            summary.Failed(), summary.Passed() ? "true" : "false", summary.seconds);
    fprintf(out_, "  \"result\": %s,\n", Quote(OutcomeLine(info_, summary)).c_str());
    if (summary.error.empty()) {
      fputs("  \"error\": null\n}\n", out_);
    } else {
      fprintf(out_, "  \"error\": %s\n}\n", Quote(summary.error).c_str());
    }
  }

 private:
  void WriteMisr(const FrameResult &result) {
    if (result.hasSignature) {
      const MisrSignature &s = result.misr;
      fprintf(out_,
              "\"misr\": {\"dpbLuma\": %s, \"dpbChroma\": %s, \"opbLuma\": %s, "
              "\"opbChroma\": %s}, ",
              Hex(s.dpbLuma, "%08x").c_str(), Hex(s.dpbChroma, "%08x").c_str(),
              Hex(s.opbLuma, "%08x").c_str(), Hex(s.opbChroma, "%08x").c_str());
    } else {
      fputs("\"misr\": null, ", out_);
    }
    if (result.suspicion == Suspicion::kNone) {
      fputs("\"suspicious\": null}", out_);
    } else {
      fprintf(out_, "\"suspicious\": %s}", Quote(SuspicionName(result.suspicion)).c_str());
    }
  }

  FILE *out_;
  RunInfo info_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<ReportSink> MakeJsonReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new JsonReport(out));
}

}  // namespace framesig_cli
