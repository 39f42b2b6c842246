// The HTML report: the JSON report of the same run, drawn as a page when the
// run ends. The page's model is read from the JSON report's parts as they
// come, so that it shows exactly what the JSON report says; it holds runs of
// matches as runs, so that its memory grows with the faults, not with the
// frames.
#include <stdio.h>

#include "html_page.h"
#include "report.h"
#include "report_json.h"
#include "stream_model.h"

namespace framesig::cli {

namespace {

class HtmlReport : public ReportSink {
 public:
  explicit HtmlReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override {
    info_ = info;
    head_ = JsonReportHead(info);
  }

  void Frame(const FrameResult &result) override { model_.Frame(JsonReportFrame(info_, result)); }

  void End(const Summary &summary) override {
    Json report = head_;
    report.update(JsonReportTail(info_, summary));
    const std::string page = html::StreamPage(model_.Finish(report, std::string()));
    fwrite(page.data(), 1, page.size(), out_);
  }

 private:
  FILE *out_;
  RunInfo info_;
  Json head_;  // the report's members before its frames
  html::StreamModelBuilder model_;
};

}  // namespace

std::unique_ptr<ReportSink> MakeHtmlReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new HtmlReport(out));
}

}  // namespace framesig::cli
