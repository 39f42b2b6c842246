// The suite report JSON: one suite per file, as the shards and the merge
// both write it.
#include <nlohmann/json.hpp>

#include "report_formats.h"

namespace framesig::suite {

namespace {

constexpr int kIndent = 2;

class JsonWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *error) override {
    if (suites.size() != 1) {
      *error = "a JSON suite report holds one suite; these reports are of " +
               std::to_string(suites.size()) + " manifests (write them to JUnit or Markdown)";
      return false;
    }
    const std::string text =
        ToJson(suites[0]).dump(kIndent, ' ', false, nlohmann::json::error_handler_t::replace);
    fputs(text.c_str(), out);
    fputc('\n', out);
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonWriter() {
  return std::unique_ptr<ReportWriter>(new JsonWriter);
}

}  // namespace framesig::suite
