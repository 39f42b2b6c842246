// The HTML report: the JSON report of the same run, drawn as a page when the
// run ends. The page's model is built from the check report's parts as the
// JSON report writes them, so that it shows exactly what the JSON report
// says; it holds runs of matches as runs, so that its memory grows with the
// faults, not with the frames.
#include <stdio.h>

#include "html_page.h"
#include "output/report.h"
#include "output/report_json.h"
#include "stream_model.h"

namespace framesig::cli {

namespace {

class HtmlReport : public ReportSink {
 public:
  explicit HtmlReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override {
    info_ = info;
    run_ = ReportedRun(info);
  }

  void Frame(const FrameResult &result) override { model_.Frame(ReportedFrame(info_, result)); }

  void End(const Summary &summary) override {
    const std::string page = html::StreamPage(
        model_.Finish(run_, ReportedEnd(info_, summary), std::string()), ThisRun());
    fwrite(page.data(), 1, page.size(), out_);
  }

 private:
  FILE *out_;
  RunInfo info_;
  host::CheckReport::Run run_;
  html::StreamModelBuilder model_;
};

}  // namespace

std::unique_ptr<ReportSink> MakeHtmlReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new HtmlReport(out));
}

}  // namespace framesig::cli
