#include "html_page.h"

#include "html_causes.h"
#include "html_text.h"
#include "page_style.h"
#include "stream_section.h"
#include "suite_overview.h"

namespace framesig::html {

namespace {

std::string Page(const std::string &title, const std::string &body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
         "<title>" +
         Escape(title) + "</title>" + StyleElement() + "</head><body>" + PatternDefs() + body +
         ScriptElement() + "</body></html>\n";
}

}  // namespace

std::string StreamPage(const StreamModel &model) {
  return Page("framesig: " + model.name,
              "<h1>framesig check</h1>" + StreamSection(model, "stream"));
}

std::string SuitePage(const std::vector<Json> &suiteReports) {
  std::string title = "framesig suite:";
  std::string body;
  for (size_t i = 0; i < suiteReports.size(); ++i) {
    const Json &suite = suiteReports[i];
    const auto name = suite.find("suite");
    title += " " + (name != suite.end() && name->is_string() ? name->get<std::string>()
                                                             : std::string("suite"));
    body += SuiteOverview(suite, "suite" + std::to_string(i));
  }
  return Page(title, body);
}

}  // namespace framesig::html
