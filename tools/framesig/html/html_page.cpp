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

std::string SuitePage(const std::vector<SuiteSummary> &suites) {
  std::string title = "framesig suite:";
  std::string body;
  for (size_t i = 0; i < suites.size(); ++i) {
    title += " " + suites[i].suite;
    body += SuiteOverview(suites[i], "suite" + std::to_string(i));
  }
  return Page(title, body);
}

}  // namespace framesig::html
