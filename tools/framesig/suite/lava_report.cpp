// One LAVA test case per stream, as lines a LAVA test shell runs:
//   lava-test-case NAME --result pass --measurement 24 --units frames
// LAVA has no result for "could not tell": an error or a timeout is
// "unknown", a stream that did not run "skip", as are an expected failure
// and a flaky stream; an unexpected pass fails. Names are cut down to the
// characters a test case id may hold, so that a line is safe to run as it
// is (framesig suite ... --lava | sh).
#include <set>

#include "report_formats.h"

namespace framesig::suite {

namespace {

const char *LavaResult(Result result) {
  switch (result) {
    case Result::kPass:
      return "pass";
    case Result::kFail:
    case Result::kUnexpectedPass:
      return "fail";
    case Result::kNotRun:
    case Result::kExpectedFail:
    case Result::kFlaky:
      return "skip";
    case Result::kError:
    case Result::kTimeout:
      break;
  }
  return "unknown";
}

// Letters, digits, '.', '_' and '-'; any other byte becomes '_'.
std::string CaseId(const std::string &name) {
  std::string id;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    id += plain ? c : '_';
  }
  // Not taken for an option of lava-test-case.
  return id.empty() || id[0] == '-' ? "_" + id : id;
}

class LavaWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    std::set<std::string> used;
    for (const SuiteReport &suite : suites) {
      for (const StreamOutcome &stream : suite.streams) {
        // Two names that differ only in the characters replaced stay two
        // test cases.
        const std::string base = CaseId(stream.name);
        std::string id = base;
        for (int n = 2; !used.insert(id).second; ++n) {
          id = base + "-" + std::to_string(n);
        }
        fprintf(out, "lava-test-case %s --result %s --measurement %llu --units frames\n",
                id.c_str(), LavaResult(stream.result),
                static_cast<unsigned long long>(stream.frames));
      }
    }
    return true;
  }
};

std::unique_ptr<ReportWriter> MakeLavaWriter() {
  return std::unique_ptr<ReportWriter>(new LavaWriter);
}

}  // namespace

const ReportFormat &LavaFormat() {
  static const ReportFormat format = {"lava", "a LAVA test case per stream", MakeLavaWriter};
  return format;
}

}  // namespace framesig::suite
