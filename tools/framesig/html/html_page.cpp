/*
 * Assembles whole HTML pages for one stream or for several suites. StreamPage and SuitePage join
 * the run line and their sections into a body, and Page wraps it with the title, styles, pattern
 * definitions and script. Page escapes the title but inserts the body as it is, so titles are
 * passed raw while body parts must already be HTML.
 */
#include "html_page.h"

#include "html_causes.h"
#include "html_text.h"
#include "page_style.h"
#include "report/control_characters.h"
#include "stream_section.h"
#include "suite_overview.h"

namespace framesig::html {

namespace {

// Escape runs last, so it also covers what EscapeControls returns. name and label go in unescaped
// and must be plain literals.
std::string Fact(const char *name, const char *label, const std::string &value) {
  return std::string("<span class=\"fact\">") + label + " <span data-fact=\"" + name + "\">" +
         Escape(host::EscapeControls(value)) + "</span></span>";
}

}  // namespace

std::string RunLine(const PageFacts &facts) {
  return "<p class=\"run\">" + Fact("date", "made", facts.date) +
         Fact("version", "by framesig", facts.version) + Fact("host", "on", facts.host) +
         "<span class=\"fact\">command <code data-fact=\"command\">" +
         Escape(host::EscapeControls(facts.command)) + "</code></span></p>";
}

namespace {

std::string Page(const std::string &title, const std::string &body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
         "<title>" +
         Escape(title) + "</title>" + StyleElement() + "</head><body>" + PatternDefs() + body +
         ScriptElement() + "</body></html>\n";
}

}  // namespace

std::string StreamPage(const StreamModel &model, const PageFacts &facts) {
  return Page("framesig: " + model.name,
              "<h1>framesig check</h1>" + RunLine(facts) + StreamSection(model, "stream"));
}

std::string SuitePage(const std::vector<SuiteSummary> &suites, const PageFacts &facts) {
  std::string title = "framesig suite:";
  std::string body = RunLine(facts);
  for (size_t i = 0; i < suites.size(); ++i) {
    title += " " + suites[i].suite;
    // The index keeps the ids apart ("suite0", "suite1") even when two suites share a name.
    body += SuiteOverview(suites[i], "suite" + std::to_string(i));
  }
  return Page(title, body);
}

}  // namespace framesig::html
