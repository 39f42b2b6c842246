/*
 * Builds the collapsible HTML list of a stream's faults. FaultList takes the faults from the model
 * and passes them, up to kListedFaults, to Item, which writes one linked entry each. The link
 * targets are made from id, so it must be the id the stream's marks were drawn with.
 */
#include "fault_list.h"

#include <vector>

#include "html_causes.h"
#include "html_text.h"

namespace framesig::html {

namespace {

// The end is inclusive: first 5 with count 3 gives "frames 5-7". count must be at least 1.
std::string Range(const char *one, const char *many, uint64_t first, uint64_t count) {
  if (count == 1) {
    return std::string(one) + " " + std::to_string(first);
  }
  return std::string(many) + " " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

std::string Item(const Fault &fault, const std::string &id) {
  const CauseStyle &style = StyleOf(fault.cause);
  std::string what;
  std::string anchor;
  // For a dropped fault, first counts reference entries rather than frames, so it needs the other
  // kind of anchor; position is the frame it falls before.
  if (fault.dropped()) {
    anchor = EntryAnchor(id, fault.first);
    what = Range("reference entry", "reference entries", fault.first, fault.count);
  } else {
    anchor = FrameAnchor(id, fault.first);
    what = Range("frame", "frames", fault.first, fault.count);
  }
  // A single frame's mark says the rest; "frame 9: mismatch, signature ..."
  std::string rest = fault.cause;
  // A description without ": " is kept whole.
  if (!fault.description.empty()) {
    const size_t colon = fault.description.find(": ");
    rest = colon == std::string::npos ? fault.description : fault.description.substr(colon + 2);
  } else if (fault.dropped()) {
    rest = "dropped (never shown), before frame " + std::to_string(fault.position);
  }
  return "<li data-fault=\"" + std::string(style.name) + "\"><span class=\"swatch f-" +
         Slug(style.name) + "\" aria-hidden=\"true\"></span>" + style.symbol + " <a href=\"#" +
         Escape(anchor) + "\">" + Escape(what) + "</a>: " + Escape(rest) + "</li>";
}

}  // namespace

std::string FaultList(const StreamModel &model, const std::string &id) {
  const std::vector<Fault> faults = Faults(model);
  if (faults.empty()) {
    return "";
  }
  std::string html =
      "<details class=\"faults\" open><summary>Faults: " + std::to_string(faults.size()) +
      "</summary><ol>";
  for (size_t i = 0; i < faults.size() && i < kListedFaults; ++i) {
    html += Item(faults[i], id);
  }
  html += "</ol>";
  // With 1200 faults, 1000 are listed and this line counts the other 200.
  if (faults.size() > kListedFaults) {
    html += "<p class=\"more\">and " + std::to_string(faults.size() - kListedFaults) +
            " more faults: the JSON report (--json) lists every frame</p>";
  }
  return html + "</details>";
}

}  // namespace framesig::html
