// The JUnit XML report for CI dashboards: one test suite with one test case
// per stream; a failure lists the failing frames, grouped into runs of
// consecutive frames with the same verdict.
#include <inttypes.h>

#include <vector>

#include "report.h"

namespace framesig_cli {

namespace {

// Text for XML character data, or for an attribute value, where tab, line
// feed and carriage return are written as references: a parser turns them
// into blanks otherwise. No other control character is allowed in XML 1.0.
std::string Escape(const std::string &text, bool attribute = false) {
  // The XML declaration promises UTF-8, so the text is made valid first. After that the loop can
  // go byte by byte, since the bytes of a multi-byte character are 0x80 or more and pass through
  // unchanged.
  const std::string valid = ValidUtf8(text);
  std::string out;
  for (char c : valid) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
      case '\n':
      case '\r':
        if (attribute) {
          out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
        } else {
          out += c;
        }
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without the cast. The replacement is U+FFFD in UTF-8.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Consecutive frames that share a verdict (or a suspicion).
struct FrameRun {
  // Both ends are inclusive; a run of one frame has first equal to last.
  uint64_t first;
  uint64_t last;
  std::string what;
};

// Looks only at the last run, so frames have to arrive in ascending order. Frames 4, 5, 6 and 9
// with the same text give the runs 4-6 and 9-9; a different text at frame 6 would start a new run
// there.
void Extend(std::vector<FrameRun> *runs, uint64_t frame, const std::string &what) {
  if (!runs->empty() && runs->back().last + 1 == frame && runs->back().what == what) {
    runs->back().last = frame;
  } else {
    runs->push_back(FrameRun{frame, frame, what});
  }
}

std::string Describe(const std::vector<FrameRun> &runs) {
  std::string text;
  for (const FrameRun &run : runs) {
    if (run.first == run.last) {
      text += "frame " + std::to_string(run.first);
    } else {
      text += "frames " + std::to_string(run.first) + "-" + std::to_string(run.last);
    }
    text += ": " + run.what + "\n";
  }
  return text;
}

// Collects runs while frames arrive and writes the whole document in End, because the opening tags
// already carry the failure and error counts. Its memory grows with the number of runs, not with
// their length.
class JunitReport : public ReportSink {
 public:
  explicit JunitReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override { info_ = info; }

  void Frame(const FrameResult &result) override {
    if (VerdictFails(result.verdict)) {
      Extend(&failing_, result.frame, VerdictName(result.verdict));
    }
    // Independent of the verdict: a frame can enter both lists. Suspicious runs go to system-out
    // and add nothing to the failure's text.
    if (result.suspicion != Suspicion::kNone) {
      Extend(&suspicious_, result.frame,
             std::string("suspicious MISR value, ") + SuspicionName(result.suspicion));
    }
  }

  void End(const Summary &summary) override {
    const bool error = !summary.error.empty();
    // An error takes precedence, so the single test case counts as a failure or as an error, but
    // not as both.
    const bool failure = !error && !summary.Passed();
    const std::string suiteName = std::string("framesig ") + CommandName(info_.command);
    char time[32];
    snprintf(time, sizeof time, "%.3f", summary.seconds);
    fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", out_);
    fprintf(
        out_,
        "<testsuites name=\"framesig\" tests=\"1\" failures=\"%d\" errors=\"%d\" time=\"%s\">\n",
        failure ? 1 : 0, error ? 1 : 0, time);
    fprintf(out_,
            "  <testsuite name=\"%s\" tests=\"1\" failures=\"%d\" errors=\"%d\" skipped=\"0\" "
            "time=\"%s\">\n",
            Escape(suiteName, true).c_str(), failure ? 1 : 0, error ? 1 : 0, time);
    // The input is free text and is escaped for an attribute. The command name and the kind's
    // option go in as they are, so they must stay free of markup characters.
    fprintf(out_, "    <testcase classname=\"framesig.%s.%s\" name=\"%s\" time=\"%s\">\n",
            CommandName(info_.command), info_.kind.option, Escape(info_.input, true).c_str(), time);
    std::string body = Describe(failing_);
    // Reference entries that no frame reached belong to no run, so they get a line of their own.
    if (summary.UncheckedFail()) {
      body += std::to_string(summary.unchecked) + " reference entries were not reached\n";
    }
    const std::string outcome = OutcomeLine(info_, summary);
    // A passing run gets neither element. After an error the body still lists the frames that had
    // failed until then.
    if (error || failure) {
      const char *element = error ? "error" : "failure";
      // The outcome is an attribute and the body is character data, so only the outcome has its
      // line feeds written as references.
      fprintf(out_, "      <%s message=\"%s\" type=\"%s\">%s</%s>\n", element,
              Escape(outcome, true).c_str(), error ? "error" : "frames", Escape(body).c_str(),
              element);
    }
    // Written for passing runs too, which is where their suspicious values can be seen.
    fprintf(out_, "      <system-out>%s</system-out>\n", Escape(SystemOut(summary)).c_str());
    fputs("    </testcase>\n  </testsuite>\n</testsuites>\n", out_);
  }

 private:
  std::string SystemOut(const Summary &summary) const {
    std::string text = std::string(info_.kind.label) + " reference " + info_.reference + ", " +
                       info_.layout + "\n";
    // Verdicts that did not occur are left out.
    for (int v = 0; v < kVerdictCount; ++v) {
      if (summary.counts[v] != 0) {
        text += std::string(VerdictName(static_cast<Verdict>(v))) + ": " +
                std::to_string(summary.counts[v]) + "\n";
      }
    }
    text += Describe(suspicious_);
    return text;
  }

  FILE *out_;
  RunInfo info_;
  std::vector<FrameRun> failing_;
  std::vector<FrameRun> suspicious_;
};

}  // namespace

std::unique_ptr<ReportSink> MakeJunitReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new JunitReport(out));
}

}  // namespace framesig_cli
