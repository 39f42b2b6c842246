// The HTML report: the JSON report of the same run, drawn as a page when the
// run ends. The page is made from the JSON document so that it shows exactly
// what the JSON report says; the document is held in memory until then.
#include <stdio.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "html_page.h"
#include "report.h"

namespace framesig::cli {

namespace {

constexpr char kNoReportPage[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><meta charset=\"utf-8\"><title>framesig</title>"
    "<p>The run's report could not be held in memory to draw this page.</p></html>\n";

class HtmlReport : public ReportSink {
 public:
  explicit HtmlReport(FILE *out) : out_(out) {
    document_ = open_memstream(&text_, &size_);
    if (document_ != nullptr) {
      json_ = MakeJsonReport(document_);
    }
  }

  ~HtmlReport() override {
    if (document_ != nullptr) {
      fclose(document_);
    }
    free(text_);
  }

  void Begin(const RunInfo &info) override {
    if (json_) {
      json_->Begin(info);
    }
  }

  void Frame(const FrameResult &result) override {
    if (json_) {
      json_->Frame(result);
    }
  }

  void Dropped(const DroppedResult &dropped) override {
    if (json_) {
      json_->Dropped(dropped);
    }
  }

  void End(const Summary &summary) override {
    nlohmann::json report = nlohmann::json::value_t::discarded;
    if (json_) {
      json_->End(summary);
      fclose(document_);
      document_ = nullptr;
      report = nlohmann::json::parse(text_, text_ + size_, nullptr, false);
    }
    // Without the document the page says so rather than showing half a run.
    const std::string page =
        report.is_discarded() ? std::string(kNoReportPage) : html::StreamPage(report);
    fwrite(page.data(), 1, page.size(), out_);
  }

 private:
  FILE *out_;
  FILE *document_ = nullptr;
  char *text_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<ReportSink> json_;
};

}  // namespace

std::unique_ptr<ReportSink> MakeHtmlReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new HtmlReport(out));
}

}  // namespace framesig::cli
