/*
 * Writes the HTML section of one stream from its finished model: the heading and facts, then the
 * overview, timeline, detail line, legend, diagnosis and fault list. The model's text is escaped
 * as it is put in here, but the id goes into the section's attribute as given, so it must be fit
 * for one. The same id is passed on to the parts and prefixes the link to the first divergence,
 * which thus has to match the id of that mark.
 */
#include "stream_section.h"

#include "fault_list.h"
#include "html_causes.h"
#include "html_text.h"
#include "overview.h"
#include "timeline.h"

namespace framesig::html {

namespace {

// The triangle's path in Swatch has fixed coordinates drawn for a 12 px box, so a new size needs a
// new path.
constexpr int kSwatchSize = 12;

// The causes the legend always lists; the others only when they occur.
constexpr const char *kMainCauses[] = {"match", "mismatch", "repeat", "moved", "extra", "dropped"};

bool IsMainCause(const std::string &name) {
  for (const char *cause : kMainCauses) {
    if (name == cause) {
      return true;
    }
  }
  return false;
}

// An empty value gives no row at all, term included.
std::string Fact(const char *term, const std::string &value) {
  if (value.empty()) {
    return "";
  }
  return "<dt>" + std::string(term) + "</dt><dd>" + Escape(value) + "</dd>";
}

std::string Swatch(const CauseStyle &style) {
  const std::string size = std::to_string(kSwatchSize);
  if (std::string(style.name) == "dropped") {
    return "<svg width=\"" + size + "\" height=\"" + size +
           "\" aria-hidden=\"true\"><path d=\"M6,1 L11,11 H1 z\" class=\"c-dropped\"/></svg>";
  }
  return "<svg width=\"" + size + "\" height=\"" + size + "\" aria-hidden=\"true\"><rect width=\"" +
         size + "\" height=\"" + size + "\" class=\"c-" + style.name + "\"/></svg>";
}

std::string Legend(const StreamModel &model) {
  std::string legend = "<ul class=\"legend\">";
  for (int i = 0; i < kCauseStyleCount; ++i) {
    const CauseStyle &style = kCauseStyles[i];
    const auto it = model.counts.find(style.name);
    // A cause that did not occur may have no entry in the map, which reads as 0.
    const uint64_t count = it == model.counts.end() ? 0 : it->second;
    if (!IsMainCause(style.name) && count == 0) {
      continue;
    }
    // The symbol and label go in unescaped, so the cause table must hold text that is ready for
    // HTML.
    legend += "<li data-legend=\"" + std::string(style.name) + "\">" + Swatch(style) +
              style.symbol + " " + style.label + " <b>" + std::to_string(count) + "</b></li>";
  }
  return legend + "</ul>";
}

}  // namespace

std::string FirstDivergence(const StreamModel &model, const std::string &id) {
  if (model.firstDivergence.empty()) {
    return "none";
  }
  // Gives text such as "frame 9, reference entry 9 (mismatch)".
  const std::string text =
      model.firstDivergence +
      (model.firstDivergenceCause.empty() ? "" : " (" + model.firstDivergenceCause + ")");
  if (model.firstDivergenceAnchor.empty()) {
    return Escape(text);
  }
  // The anchor in the model lacks the section: id s and "-f-9" link to s-f-9.
  return "<a class=\"first-divergence\" href=\"#" + Escape(id + model.firstDivergenceAnchor) +
         "\">" + Escape(text) + "</a>";
}

std::string ResultBadge(bool passed, const std::string &text) {
  // The escapes are UTF-8 bytes, so the page must be declared as UTF-8.
  return std::string("<span class=\"result ") +
         (passed ? "pass\">\xE2\x9C\x93 " : "fail\">\xE2\x9C\x97 ") + Escape(text) + "</span>";
}

std::string StreamSection(const StreamModel &model, const std::string &id) {
  std::string html = "<section class=\"stream\" id=\"" + id + "\">";
  html += "<h2>" + Escape(model.name) + "</h2>";
  html += "<dl class=\"facts\">";
  html += "<dt>Result</dt><dd>" + ResultBadge(model.passed, model.result) + "</dd>";
  html += Fact("Kind", model.kind) + Fact("Reference", model.reference) +
          Fact("Layout", model.layout) + Fact("Mode", model.mode);
  html += "<dt>First divergence</dt><dd>" + FirstDivergence(model, id) + "</dd>";
  html += "</dl>";
  html += Overview(model, id, false);
  html += Timeline(model, id);
  // The page's script looks up this line by its class within the section and replaces the hint
  // with the label of the mark pointed at; aria-live has screen readers announce the change.
  html += "<p class=\"detail\" aria-live=\"polite\">Point at or focus a mark to see its frame.</p>";
  html += Legend(model);
  if (!model.diagnosis.empty()) {
    html += "<p class=\"diagnosis\"><b>Diagnosis:</b> " + Escape(model.diagnosis) + "</p>";
  }
  html += FaultList(model, id);
  return html + "</section>";
}

}  // namespace framesig::html
