// The run in fluster's words, for the tools that read fluster's results: a
// suite object with its test vectors, each with fluster's status (Success,
// Fail, Timeout, Error, Not Supported, Not Run), the MD5 the decoder's
// output had and the time it took, and the count of each status.
#include <nlohmann/json.hpp>

#include "report_formats.h"

namespace framesig::suite {

namespace {

constexpr int kIndent = 2;

const char *FlusterStatus(const StreamOutcome &stream) {
  switch (stream.result) {
    case Result::kPass:
    case Result::kUnexpectedPass:
      return "Success";
    case Result::kFail:
    case Result::kExpectedFail:
    case Result::kFlaky:
      return "Fail";
    case Result::kTimeout:
      return "Timeout";
    case Result::kError:
      return "Error";
    case Result::kNotRun:
      break;
  }
  return stream.unsupported ? "Not Supported" : "Not Run";
}

class FlusterWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *error) override {
    if (suites.size() != 1) {
      *error = "a fluster summary holds one suite; these reports are of " +
               std::to_string(suites.size()) + " manifests";
      return false;
    }
    const SuiteReport &suite = suites[0];
    nlohmann::ordered_json json;
    json["name"] = suite.suite;
    json["test_vectors"] = nlohmann::ordered_json::array();
    nlohmann::ordered_json counts;
    for (const char *status : {"Success", "Fail", "Timeout", "Error", "Not Supported", "Not Run"}) {
      counts[status] = 0;
    }
    for (const StreamOutcome &stream : suite.streams) {
      const char *status = FlusterStatus(stream);
      counts[status] = counts[status].get<uint64_t>() + 1;
      nlohmann::ordered_json vector;
      vector["name"] = stream.name;
      vector["test_result"] = status;
      const bool md5 = stream.report && stream.report->end.streamMd5;
      vector["result"] = md5 ? nlohmann::ordered_json(*stream.report->end.streamMd5)
                             : nlohmann::ordered_json(nullptr);
      vector["expected_failure"] =
          stream.result == Result::kExpectedFail || stream.result == Result::kUnexpectedPass;
      vector["time"] = stream.seconds;
      vector["reason"] = stream.reason.empty() ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(stream.reason);
      json["test_vectors"].push_back(vector);
    }
    json["results"] = counts;
    const std::string text =
        json.dump(kIndent, ' ', false, nlohmann::json::error_handler_t::replace);
    fputs(text.c_str(), out);
    fputc('\n', out);
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeFlusterWriter() {
  return std::unique_ptr<ReportWriter>(new FlusterWriter);
}

}  // namespace framesig::suite
