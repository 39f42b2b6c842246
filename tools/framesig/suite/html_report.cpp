// The suite's HTML page: the suite report JSON of every suite, drawn as one
// self-contained page.
#include <vector>

#include "html_page.h"
#include "report_formats.h"

namespace framesig::suite {

namespace {

class HtmlWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    std::vector<html::Json> documents;
    documents.reserve(suites.size());
    for (const SuiteReport &suite : suites) {
      documents.emplace_back(ToJson(suite));
    }
    const std::string page = html::SuitePage(documents);
    fwrite(page.data(), 1, page.size(), out);
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeHtmlWriter() {
  return std::unique_ptr<ReportWriter>(new HtmlWriter);
}

}  // namespace framesig::suite
