// The JUnit XML report for CI dashboards: one test suite with one test case
// per stream; a failure's message is the headline and its text the faults,
// a run of them to a line, as the causes tell them.
#include <vector>

#include <pugixml.hpp>

#include "output/report.h"
#include "program/program.h"
#include "report/control_characters.h"
#include "report/xml_file_writer.h"

namespace framesig::cli {

namespace {

// Passes the value through ReplaceControls because XML 1.0 allows hardly any control characters,
// even escaped ones. Markup characters such as & and < need no care here: pugixml escapes them
// when it saves.
void SetAttribute(pugi::xml_node node, const char *name, const std::string &value) {
  node.append_attribute(name).set_value(host::ReplaceControls(value).c_str());
}

// Consecutive frames that share a verdict (or a suspicion).
struct FrameRun {
  uint64_t first;
  // Inclusive: a run of one frame has first equal to last.
  uint64_t last;
  std::string what;
};

// Grows the last run or starts a new one, looking only at the back, so frames have to come in
// ascending order. With one text, frames 4, 5 and 7 give the runs 4-5 and 7.
void Extend(std::vector<FrameRun> *runs, uint64_t frame, const std::string &what) {
  if (!runs->empty() && runs->back().last + 1 == frame && runs->back().what == what) {
    runs->back().last = frame;
  } else {
    runs->push_back(FrameRun{frame, frame, what});
  }
}

// Each run ends in a newline, so the result can be appended as whole lines; no runs give an empty
// string.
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

// The stream is the single test case, so each count is 0 or 1, and the suites and suite elements
// carry the same ones.
void SetCounts(pugi::xml_node node, bool failure, bool error) {
  SetAttribute(node, "tests", "1");
  SetAttribute(node, "failures", failure ? "1" : "0");
  SetAttribute(node, "errors", error ? "1" : "0");
}

// Holds the whole report back until End: Begin keeps the run's description, Frame collects only
// suspicious values, and End builds the document and writes it in one go. Nothing reaches out_
// earlier, and End reads info_, so Begin has to come first.
class JunitReport : public ReportSink {
 public:
  explicit JunitReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override { info_ = info; }

  void Frame(const FrameResult &result) override {
    if (result.suspicion != host::Suspicion::kNone) {
      Extend(&suspicious_, result.frame,
             std::string("suspicious MISR value, ") + host::SuspicionName(result.suspicion));
    }
  }

  void End(const Summary &summary) override {
    const bool error = !summary.error.empty();
    // An error takes precedence, so a run counts as an error or as a failure but not as both.
    const bool failure = !error && !summary.Passed();
    char time[32];
    snprintf(time, sizeof time, "%.3f", summary.seconds);
    pugi::xml_document document;
    // pugixml writes a declaration of its own only when the document has none; this one names the
    // encoding that save is given below.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");

    pugi::xml_node suites = document.append_child("testsuites");
    SetAttribute(suites, "name", kProgramName);
    SetCounts(suites, failure, error);
    SetAttribute(suites, "time", time);
    pugi::xml_node suite = suites.append_child("testsuite");
    SetAttribute(suite, "name", std::string(kProgramName) + " " + CommandName(info_.command));
    SetCounts(suite, failure, error);
    SetAttribute(suite, "skipped", "0");
    SetAttribute(suite, "time", time);

    pugi::xml_node testcase = suite.append_child("testcase");
    SetAttribute(
        testcase, "classname",
        std::string(kProgramName) + "." + CommandName(info_.command) + "." + info_.kind.option);
    SetAttribute(testcase, "name", info_.input);
    SetAttribute(testcase, "time", time);
    if (error || failure) {
      const host::Outcome outcome = summary.Judge(info_.reference);
      std::string body;
      for (const std::string &fault : outcome.faults) {
        body += fault + "\n";
      }
      if (outcome.unlistedFaults != 0) {
        body += std::to_string(outcome.unlistedFaults) + " more faults\n";
      }
      if (summary.NothingCompared()) {
        body += "no frame was compared\n";
      }
      pugi::xml_node problem = testcase.append_child(error ? "error" : "failure");
      SetAttribute(problem, "message", outcome.headline);
      SetAttribute(problem, "type", error ? "error" : "frames");
      problem.text().set(host::ReplaceControls(body).c_str());
    }
    // Added for a passing run too, after any error or failure element.
    testcase.append_child("system-out")
        .text()
        .set(host::ReplaceControls(SystemOut(summary)).c_str());
    host::XmlFileWriter writer(out_);
    document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  }

 private:
  std::string SystemOut(const Summary &summary) const {
    std::string text = std::string(info_.kind.label) + " reference " + info_.reference + ", " +
                       info_.layout + "\n";
    // The library's own verdicts, for the callers of its contract.
    for (int v = 0; v < host::kVerdictCount; ++v) {
      // Relies on the verdicts being numbered from 0 without gaps up to kVerdictCount.
      const host::Verdict verdict = static_cast<host::Verdict>(v);
      if (summary.Count(verdict) != 0) {
        text += std::string("library status ") + host::VerdictName(verdict) + ": " +
                std::to_string(summary.Count(verdict)) + "\n";
      }
    }
    text += Describe(suspicious_);
    return text;
  }

  // Borrowed: the report writes to it but does not close it.
  FILE *out_;
  RunInfo info_;
  std::vector<FrameRun> suspicious_;
};

}  // namespace

std::unique_ptr<ReportSink> MakeJunitReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new JunitReport(out));
}

}  // namespace framesig::cli
